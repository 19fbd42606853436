// A global std::string in a header that the fixture includes as a system
// header, as the libraries include the standard library's and Boost's: the
// compiler does not warn about it, yet it is constructed when the library is
// loaded and destroyed at exit.
#ifndef ZELTRA_TESTS_FIXTURE_STRING_H
#define ZELTRA_TESTS_FIXTURE_STRING_H

#include <string>

inline const std::string g_fixtureHeaderName = "constructed when the library is loaded";

#endif  // ZELTRA_TESTS_FIXTURE_STRING_H
