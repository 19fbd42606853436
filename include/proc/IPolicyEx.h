/// \class Zeltra::Proc::IPolicyEx
/// IPolicyEx: a policy's queries plus its configuration and persistence.
///
/// ```
///   boost::intrusive_ptr<Zeltra::Proc::IPolicyEx> policy =
///       Zeltra::Proc::PolicyDefault::CreateDecoderPolicy();
///   policy->SetImplementationDisabled(codecId, name, true);
///   policy->SetImplementationListOrder(codecId, {first, second});
///   policy->Serialize(output);   // custom orders and disabled names
/// ```
///
/// Setters with a bool flag: true adds or sets and creates the codec id's
/// entry when it is missing; false removes or clears and never creates one.
/// Getters never create entries and return copies; a codec id without an
/// entry yields an empty list, an empty set or an empty string.
///
/// Configuring calls (the setters and Deserialize) are not synchronised: a
/// caller that shares a policy between threads orders each of them against
/// every other call on that policy.
///
/// When memory runs out, std::bad_alloc leaves the call; the table concerned
/// then holds its previous contents or, for a call that creates an entry,
/// those plus the new entry, possibly still empty.
///
/// The order of the virtual operations below is part of the binary interface.
#ifndef ZELTRA_PROC_IPOLICYEX_H
#define ZELTRA_PROC_IPOLICYEX_H

#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <core/IDataInput.h>
#include <core/IDataOutput.h>
#include <proc/Export.h>
#include <proc/IPolicy.h>
#include <proc/PolicyTypes.h>

namespace Zeltra {
namespace Proc {

class ZELTRA_POLICY_API IPolicyEx : public virtual IPolicy {
 public:
  ~IPolicyEx() override;

  /// Disables `name` for `codecId` (flag true) or enables it again (false).
  /// An entry emptied by enabling stays and behaves like no entry.
  virtual void SetImplementationDisabled(const std::string& codecId, const std::string& name,
                                         bool disabled) = 0;

  /// Makes `name` the exclusive implementation of `codecId` (flag true; the
  /// last call wins) or clears the codec id's exclusive implementation,
  /// whatever name is passed (flag false).
  virtual void SetExclusiveImplementation(const std::string& codecId, const std::string& name,
                                          bool exclusive) = 0;

  /// Writes the custom orders and the disabled sets as a settings tree:
  /// a root with the groups "Order" and "Disabled", each holding one array
  /// per codec id. Default orders, restricted sets and exclusive
  /// implementations are not written. Holds one reference to `output` while
  /// the serializer runs; a null stream is passed on to it unchanged.
  void Serialize(boost::intrusive_ptr<Core::IDataOutput> output) const override = 0;

  /// Reads a settings tree and merges it in through SetImplementationListOrder
  /// and SetImplementationDisabled (virtual dispatch): stored orders replace
  /// the custom orders of their codec ids, stored names are disabled; nothing
  /// is cleared or re-enabled. The whole tree is read before anything
  /// changes, so a stream that fails to read leaves the policy unchanged.
  virtual void Deserialize(boost::intrusive_ptr<Core::IDataInput> input) = 0;

  /// Stores a copy of `order` as the custom order of `codecId`, unchanged
  /// (repeated and empty names included). A custom order, even an empty one,
  /// hides the codec id's default order. Strong guarantee.
  virtual void SetImplementationListOrder(const std::string& codecId,
                                          const std::vector<std::string>& order) = 0;

  /// The custom order of `codecId`, or an empty list.
  virtual std::vector<std::string> GetCustomImplementationListOrder(
      const std::string& codecId) const = 0;

  /// The order SortImplementationList follows: the custom order of `codecId`
  /// when it has one (even an empty one), else its default order, else an
  /// empty list.
  virtual std::vector<std::string> GetImplementationListOrder(const std::string& codecId) const = 0;

  /// The names IsImplementationDisabled reports for `codecId`: the union of
  /// its disabled and restricted sets, sorted, each name once. The caller's
  /// own copy.
  virtual ImplementationSet GetDisabledImplementations(const std::string& codecId) const = 0;

  /// The exclusive implementation of `codecId`, or an empty string.
  virtual std::string GetExclusiveImplementation(const std::string& codecId) const = 0;

  /// Exchanges the policy's default orders with `defaults` in constant time:
  /// afterwards the policy holds exactly what `defaults` held and `defaults`
  /// holds the previous default orders. Custom orders are untouched.
  /// Allocates nothing and cannot fail.
  virtual void SetDefaultImplementationListOrder(OrderTable& defaults) = 0;
};

}  // namespace Proc
}  // namespace Zeltra

#endif  // ZELTRA_PROC_IPOLICYEX_H
