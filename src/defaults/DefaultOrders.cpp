#include "DefaultOrders.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "DefaultOrderRows.h"

namespace Zeltra {
namespace Proc {
namespace {

// The table of `rows`, sized for them up front, each list holding each name
// copied once into storage of exactly their number. Rows are stored by
// look-up-or-create and assignment, so a codec id that two constants shared
// would keep the later row.
OrderTable BuildOrders(std::initializer_list<DefaultOrderRow> rows) {
  OrderTable orders;
  orders.reserve(rows.size());
  for (const DefaultOrderRow& row : rows) {
    ImplementationList list;
    list.reserve(row.m_names.size());
    for (const std::string* name : row.m_names) {
      list.push_back(*name);
    }
    orders[*row.m_codecId] = std::move(list);
  }
  return orders;
}

}  // namespace

OrderTable BuildDecoderDefaultOrders() { return BuildOrders(kDecoderDefaultRows); }

OrderTable BuildEncoderDefaultOrders() { return BuildOrders(kEncoderDefaultRows); }

}  // namespace Proc
}  // namespace Zeltra
