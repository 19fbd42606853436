/// \class Zeltra::Proc::PolicyDefault
/// PolicyDefault: the library's policy, the one concrete class it exports.
///
/// A policy decides, per codec id, in which order a host tries its candidate
/// implementations, which are switched off (disabled or restricted) and which
/// one is to be used exclusively. It is reference-counted and deletes itself
/// when the last boost::intrusive_ptr to it goes:
///
/// ```
///   #include <proc/PolicyDefault.h>
///
///   using Zeltra::Conf::IFormatCodec;
///   using Zeltra::Conf::IFormatCodecVideo;
///
///   auto policy = Zeltra::Proc::PolicyDefault::CreateDecoderPolicy();
///   policy->SetImplementationDisabled(IFormatCodecVideo::CODEC_ID_H264,
///                                     IFormatCodecVideo::DECODER_CUDA_H264_IMPL, true);
///   std::vector<std::string> candidates = {
///       IFormatCodecVideo::DECODER_CUDA_H264_IMPL, IFormatCodec::DECODER_FFMPEG_IMPL,
///       IFormatCodecVideo::DECODER_IM_SW_H264_IMPL};
///   policy->SortImplementationList(IFormatCodecVideo::CODEC_ID_H264, candidates);
///   policy->FilterDisabledImplementations(IFormatCodecVideo::CODEC_ID_H264, candidates);
///   // candidates: FFmpeg, IM software
/// ```
///
/// The operations are documented where they are declared: the queries in
/// IPolicy, configuration and persistence in IPolicyEx. The library throws no
/// exception of its own; std::bad_alloc and the host library's exceptions
/// pass through after every temporary and reference has been released.
///
/// Every base is virtual, so the object holds one sub-object of each
/// interface. A class derived from PolicyDefault may override any virtual
/// operation; the library calls four of them through virtual dispatch
/// (GetImplementationListOrder from SortImplementationList, the two setters
/// from Deserialize, SetDefaultImplementationListOrder from the factories).
#ifndef ZELTRA_PROC_POLICYDEFAULT_H
#define ZELTRA_PROC_POLICYDEFAULT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <conf/IFormatCodec.h>
#include <conf/IFormatCodecVideo.h>
#include <core/RefCountImpl.h>
#include <proc/Export.h>
#include <proc/IPolicyEx.h>
#include <proc/PolicyTypes.h>

namespace Zeltra {
namespace Proc {

class SelectionExplainer;

class ZELTRA_POLICY_API PolicyDefault : public virtual IPolicyEx {
 public:
  /// An empty policy: no orders, nothing switched off. It holds no reference
  /// until it is placed in a boost::intrusive_ptr, and no memory until its
  /// first entry. Does not throw.
  PolicyDefault() noexcept;

  /// Frees the five tables with all their names. Virtual, so deleting a
  /// policy through a pointer to any of its interfaces destroys it whole. A
  /// policy shared through boost::intrusive_ptr is deleted by Release() when
  /// its last reference goes; one that no intrusive_ptr holds may also be
  /// owned by std::unique_ptr or deleted directly. Does not throw.
  ~PolicyDefault() override;

  /// A policy is shared, never copied.
  PolicyDefault(const PolicyDefault&) = delete;
  PolicyDefault& operator=(const PolicyDefault&) = delete;

  // IRefCountable. AddRef and GetRefCount are defined in the library rather
  // than here: g++ speculatively inlines a visible body into the intrusive
  // pointers of other counted classes too, and then warns (-Warray-bounds)
  // that the count, 72 bytes in, lies beyond those smaller objects.

  /// Takes one reference; returns the count after it.
  std::int32_t AddRef() const override;
  /// Returns the current count.
  std::int32_t GetRefCount() const override;
  /// Drops one reference; at zero deletes the policy.
  std::int32_t Release() const override;

  // IPolicy
  bool IsImplementationDisabled(const std::string& codecId, const std::string& name) const override;
  void SortImplementationList(const std::string& codecId,
                              std::vector<std::string>& list) const override;
  void FilterDisabledImplementations(const std::string& codecId,
                                     std::vector<std::string>& list) const override;
  void FilterImplementationsByEncoderSettings(const std::string& codecId,
                                              std::vector<std::string>& list,
                                              const Core::Property& settings) const override;
  bool IsImplementationRestricted(const std::string& codecId,
                                  const std::string& name) const override;

  // IPolicyEx (Serialize also serves ISerializable)
  void SetImplementationDisabled(const std::string& codecId, const std::string& name,
                                 bool disabled) override;
  void SetExclusiveImplementation(const std::string& codecId, const std::string& name,
                                  bool exclusive) override;
  void Serialize(boost::intrusive_ptr<Core::IDataOutput> output) const override;
  void Deserialize(boost::intrusive_ptr<Core::IDataInput> input) override;
  void SetImplementationListOrder(const std::string& codecId,
                                  const std::vector<std::string>& order) override;
  std::vector<std::string> GetCustomImplementationListOrder(
      const std::string& codecId) const override;
  std::vector<std::string> GetImplementationListOrder(const std::string& codecId) const override;
  ImplementationSet GetDisabledImplementations(const std::string& codecId) const override;
  std::string GetExclusiveImplementation(const std::string& codecId) const override;
  void SetDefaultImplementationListOrder(OrderTable& defaults) override;

  /// Restricts `name` for `codecId` (flag true) or lifts the restriction
  /// (false). Restricted names are switched off like disabled ones but are
  /// reported apart by IsImplementationRestricted and are not persisted.
  void SetImplementationRestricted(const std::string& codecId, const std::string& name,
                                   bool restricted);

  /// Factories. Each returns a new, independent policy holding exactly one
  /// reference. The decoder policy carries default orders for H.264, MPEG-1,
  /// MPEG-2, VC-1 and WMV3, the encoder policy for H.264 and MPEG-2; the
  /// muxer and parser policies are empty. On std::bad_alloc nothing is left
  /// behind.
  ///@{
  static boost::intrusive_ptr<PolicyDefault> CreateDecoderPolicy();
  static boost::intrusive_ptr<PolicyDefault> CreateEncoderPolicy();
  static boost::intrusive_ptr<PolicyDefault> CreateMuxerPolicy();
  static boost::intrusive_ptr<PolicyDefault> CreateParserPolicy();
  ///@}

 private:
  // Reads the tables to tell why ExplainSelection saw a name removed.
  friend class SelectionExplainer;

  // A cache line on x86-64 and on most AArch64 processors. (Not
  // std::hardware_destructive_interference_size: not every supported
  // compiler provides it.)
  static constexpr std::size_t kCacheLineSize = 64;

  // Every query reads the virtual-table pointer at the start of the object
  // and the tables' headers; the count changes with every copy and drop of
  // an intrusive pointer, on whichever thread makes it. A gap of a whole
  // cache line on each side of the count keeps it off the lines the queries
  // read, wherever the object starts: bytes a line apart never share one.
  // A core that changes the count then takes only the count's line from the
  // others, and queries on other cores keep theirs (no false sharing). The
  // object needs no alignment beyond its members', so every operator new
  // (a host's own `new PolicyDefault` included, in any language mode)
  // allocates it plainly. The gaps cost the object 128 bytes.
  [[maybe_unused]] std::array<std::byte, kCacheLineSize> m_gapBeforeCount;
  RefCountImpl m_refCount;
  [[maybe_unused]] std::array<std::byte, kCacheLineSize> m_gapAfterCount;
  OrderTable m_defaultOrders;
  OrderTable m_customOrders;
  SetTable m_disabled;
  SetTable m_restricted;
  ExclusiveTable m_exclusive;
};

}  // namespace Proc
}  // namespace Zeltra

#endif  // ZELTRA_PROC_POLICYDEFAULT_H
