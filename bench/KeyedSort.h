// KeyedSort: a reference for SortImplementationList that is not its floor.
//
// The sort's contract prescribes a comparator that finds both names'
// positions by linear search in every comparison, which makes the sort grow
// as n² log n. This reference gives the same order with each name's
// position looked up once: a hash table of the order's names, a key per
// name, a sort of the keys. Beside it the library's time shows what the
// prescribed comparator costs at a given list size.
#ifndef ZELTRA_BENCH_KEYEDSORT_H
#define ZELTRA_BENCH_KEYEDSORT_H

#include <string>

#include <proc/PolicyTypes.h>

#include "PolicyTables.h"

namespace Zeltra {
namespace Bench {

// Orders `list` as SortImplementationList does: names of the order by their
// first position in it, then the others by their first position in `list`.
// Takes the order by value, as the interface gives it.
void KeyedSortImplementationList(const PolicyTables& tables, const std::string& codecId,
                                 Proc::ImplementationList& list);

}  // namespace Bench
}  // namespace Zeltra

#endif  // ZELTRA_BENCH_KEYEDSORT_H
