// A function-local static std::string: built on the first call, not at load,
// but destroyed at exit. The load-time warnings must reject it.
#include <string>

const std::string& FixtureName() {
  static const std::string name = "destroyed at exit";
  return name;
}
