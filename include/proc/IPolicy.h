/// \class Zeltra::Proc::IPolicy
/// IPolicy: the queries a host runs over its candidate implementations.
///
/// For one codec id the host holds a list of implementation names that it can
/// try. The queries reorder or thin that list in place; each stands alone and
/// the host chooses which to run, usually sort first, then filter:
///
/// ```
///   std::vector<std::string> candidates = {cuda, ffmpeg, imSoftware};
///   policy->SortImplementationList(codecId, candidates);
///   policy->FilterDisabledImplementations(codecId, candidates);
///   // try candidates[0], then candidates[1], ...
/// ```
///
/// Every query is const: it changes nothing in the policy, takes no lock and
/// may run on several threads at once, as long as nobody configures the
/// policy meanwhile and each thread passes its own list.
///
/// The order of the virtual operations below is part of the binary interface.
#ifndef ZELTRA_PROC_IPOLICY_H
#define ZELTRA_PROC_IPOLICY_H

#include <string>
#include <vector>

#include <core/IRefCountable.h>
#include <core/Property.h>
#include <proc/Export.h>
#include <proc/ISerializable.h>

namespace Zeltra {
namespace Proc {

class ZELTRA_POLICY_API IPolicy : public virtual IRefCountable, public virtual ISerializable {
 public:
  ~IPolicy() override;

  /// Whether `name` is disabled or restricted for `codecId`. The exclusive
  /// implementation plays no part. Two binary searches per table.
  virtual bool IsImplementationDisabled(const std::string& codecId,
                                        const std::string& name) const = 0;

  /// Puts `list` into the policy's order for `codecId`: names listed in the
  /// order come first, in the order's sequence; the others follow in the
  /// sequence they had, all copies of a name gathered at its first place.
  /// Adds and removes nothing. The order comes from GetImplementationListOrder
  /// through virtual dispatch, so an override changes the result. O(n log n)
  /// comparisons, each a linear search in the order and, for unlisted names,
  /// in the list. On std::bad_alloc before sorting the list is untouched;
  /// during sorting it keeps its elements in an unspecified arrangement.
  virtual void SortImplementationList(const std::string& codecId,
                                      std::vector<std::string>& list) const = 0;

  /// Removes from `list` every disabled name, then every restricted name, then,
  /// when the codec id's exclusive implementation is still in the list, every
  /// name but one copy of it. Survivors keep their order; nothing is added.
  /// Works in place, allocates nothing and throws nothing.
  virtual void FilterDisabledImplementations(const std::string& codecId,
                                             std::vector<std::string>& list) const = 0;

  /// For H.264 only: when `settings` has a pass-mode child whose value is not
  /// the one-pass mode, removes the first NVENC, the first CUDA and the first
  /// IM hardware H.264 encoder from `list`, then gives a list left empty the
  /// FFmpeg encoder. Reads nothing of the policy. On std::bad_alloc the
  /// removals made stay made.
  virtual void FilterImplementationsByEncoderSettings(const std::string& codecId,
                                                      std::vector<std::string>& list,
                                                      const Core::Property& settings) const = 0;

  /// Whether `name` is restricted for `codecId`; a name that is only disabled
  /// is not restricted.
  virtual bool IsImplementationRestricted(const std::string& codecId,
                                          const std::string& name) const = 0;
};

}  // namespace Proc
}  // namespace Zeltra

#endif  // ZELTRA_PROC_IPOLICY_H
