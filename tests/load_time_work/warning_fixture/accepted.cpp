// What the libraries' sources do instead, which the load-time warnings
// accept: constant data, a value computed on first use, and a list made on
// first use and never destroyed.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

constexpr std::string_view kFixtureName = "constant data";

const char* FixtureName() { return kFixtureName.data(); }

int FixtureSeed() {
  static const int seed = std::rand();
  return seed;
}

const std::vector<std::string>& FixtureNames() {
  static const std::vector<std::string>& names =
      *new std::vector<std::string>{std::string(kFixtureName), "made on first use"};
  return names;
}
