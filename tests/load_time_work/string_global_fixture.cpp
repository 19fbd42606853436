// A library with a global std::string: loading it runs the string's
// constructor and registers its destructor to run at exit. The load-time
// check must reject it.
#include <string>

std::string g_fixtureName = "constructed when the library is loaded";
