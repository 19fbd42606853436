// A library whose one global std::string comes from a system header.
#include <fixture_string.h>

const std::string& FixtureHeaderName() { return g_fixtureHeaderName; }
