// A library whose one computed global comes from a system header.
#include <fixture_computed.h>

int FixtureHeaderSeed() { return g_fixtureHeaderSeed; }
