// Floors: for each benchmarked operation, a reference that gives the same
// result from the same inputs with the least work that the operation's
// contract allows. They keep the work the interface forces (a getter returns
// a fresh copy; the sort takes its order by value, copies the list once
// and finds positions by linear search; a settings stream is read without
// taking a byte past its tree) and leave out everything else. They are
// yardsticks written plainly, not tuned, and live in their own translation
// unit so that they are called out of line, like the library.
#ifndef ZELTRA_BENCH_FLOORS_H
#define ZELTRA_BENCH_FLOORS_H

#include <string>

#include <boost/intrusive_ptr.hpp>

#include <core/IDataInput.h>
#include <core/IDataOutput.h>
#include <core/Property.h>
#include <proc/PolicyDefault.h>
#include <proc/PolicyTypes.h>

#include "PolicyTables.h"

namespace Zeltra {
namespace Bench {

// The library's default-order rows (src/defaults/DefaultOrderRows.h), each
// name copied once into a list of exactly its size, the table sized for its
// rows up front.
Proc::OrderTable FloorDecoderOrders();
Proc::OrderTable FloorEncoderOrders();

// A new policy holding one reference, with the orders above installed.
boost::intrusive_ptr<Proc::PolicyDefault> FloorCreateDecoderPolicy();
boost::intrusive_ptr<Proc::PolicyDefault> FloorCreateEncoderPolicy();
// A new, empty policy holding one reference (the muxer and parser policies).
boost::intrusive_ptr<Proc::PolicyDefault> FloorCreateEmptyPolicy();

// Two binary searches at most, then one copy of the list found.
Proc::ImplementationList FloorGetImplementationListOrder(const PolicyTables& tables,
                                                         const std::string& codecId);

// The sort's contract floor: one copy of the order, one of the list,
// std::sort with the comparator the contract prescribes, held by reference,
// which searches both linearly. A sort keyed once gives the same order with
// less work (KeyedSort.h); the contract does not allow it.
void FloorSortImplementationList(const PolicyTables& tables, const std::string& codecId,
                                 Proc::ImplementationList& list);

// In place: when the exclusive name is in the list and not switched off, it
// alone remains; otherwise one remove-if-erase pass over both sets.
void FloorFilterDisabledImplementations(const PolicyTables& tables, const std::string& codecId,
                                        Proc::ImplementationList& list);

// The pass mode read once, then one find and erase per unsuitable encoder.
void FloorFilterImplementationsByEncoderSettings(const std::string& codecId,
                                                 Proc::ImplementationList& list,
                                                 const Core::Property& settings);

// The bytes that Serialize writes for `tables` (custom orders and disabled
// sets), laid out directly in one buffer and written in one call: no
// property tree, no serializer.
void FloorSerialize(const PolicyTables& tables, boost::intrusive_ptr<Core::IDataOutput> output);

// Reads such bytes field by field and applies each order and disabled name
// as it is read, through the policy's public setters (the only way into a
// policy, and what Deserialize calls too): no property tree, no serializer.
void FloorDeserialize(Proc::PolicyDefault& policy, boost::intrusive_ptr<Core::IDataInput> input);

}  // namespace Bench
}  // namespace Zeltra

#endif  // ZELTRA_BENCH_FLOORS_H
