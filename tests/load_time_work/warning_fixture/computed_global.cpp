// A global whose initialiser calls a function: work at load, though nothing
// runs at exit. The load-time warnings must reject it.
#include <cstdlib>

int g_fixtureSeed = std::rand();
