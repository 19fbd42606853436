// A computed global in a header that the fixture includes as a system
// header: the compiler does not warn about it, yet its initialiser runs when
// the library is loaded (nothing runs at exit).
#ifndef ZELTRA_TESTS_FIXTURE_COMPUTED_H
#define ZELTRA_TESTS_FIXTURE_COMPUTED_H

#include <cstdlib>

inline const int g_fixtureHeaderSeed = std::rand();

#endif  // ZELTRA_TESTS_FIXTURE_COMPUTED_H
