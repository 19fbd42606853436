/// \file
/// The value types a policy stores and hands out.
///
/// Codec ids and implementation names are plain std::string values compared
/// byte for byte: no case folding, no trimming. The empty string is a valid
/// codec id and a valid name. Tables are sorted by codec id with
/// std::less<std::string>; a lookup is a binary search.
#ifndef ZELTRA_PROC_POLICYTYPES_H
#define ZELTRA_PROC_POLICYTYPES_H

#include <string>
#include <vector>

#include <boost/container/flat_map.hpp>
#include <boost/container/flat_set.hpp>

namespace Zeltra {
namespace Proc {

/// Implementation names in trial order, the first name first.
using ImplementationList = std::vector<std::string>;

/// A sorted set of implementation names, each at most once.
using ImplementationSet = boost::container::flat_set<std::string>;

/// Codec id to implementation list.
using OrderTable = boost::container::flat_map<std::string, ImplementationList>;

/// Codec id to a set of implementation names.
using SetTable = boost::container::flat_map<std::string, ImplementationSet>;

/// Codec id to the one implementation to be used exclusively.
using ExclusiveTable = boost::container::flat_map<std::string, std::string>;

}  // namespace Proc
}  // namespace Zeltra

#endif  // ZELTRA_PROC_POLICYTYPES_H
