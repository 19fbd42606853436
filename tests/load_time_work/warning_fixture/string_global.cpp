// A namespace-scope std::string: constructed when the library is loaded,
// destroyed at exit. The load-time warnings must reject it.
#include <string>

std::string g_fixtureName = "constructed when the library is loaded";
