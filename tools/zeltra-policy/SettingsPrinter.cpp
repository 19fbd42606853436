#include "SettingsPrinter.h"

#include <string>
#include <vector>

#include "DisplayName.h"

namespace Zeltra {
namespace PolicyTool {

using namespace Tools;
namespace {

template <class Table>
void PrintSection(std::ostream& out, const char* title, const Table& table, const char* whenEmpty) {
  out << title << ":" << (table.empty() ? " none" : "") << "\n";
  for (const auto& [codecId, names] : table) {
    out << "  " << DisplayName(codecId) << ": "
        << DisplayNames(std::vector<std::string>(names.begin(), names.end()), whenEmpty) << "\n";
  }
}

}  // namespace

void PrintSettings(std::ostream& out, const Settings& settings) {
  PrintSection(out, "Custom orders", settings.m_orders, "(empty, which hides the default order)");
  PrintSection(out, "Disabled", settings.m_disabled, "(none)");
}

}  // namespace PolicyTool
}  // namespace Zeltra
