// A library with a global whose initialiser calls a function: loading it
// runs that call, though nothing is registered to run at exit. The
// load-time check must reject it.
#include <cstdlib>

int g_fixtureSeed = std::rand();
