#include "Explain.h"

#include <boost/intrusive_ptr.hpp>

#include <conf/IFormatCodec.h>
#include <core/Property.h>
#include <proc/PolicyDefault.h>

#include "SettingsFile.h"
#include "ToolErrors.h"

namespace Zeltra {
namespace PolicyTool {

using namespace Tools;

Explanation Explain(const ExplainRequest& request) {
  const bool isEncoder = request.m_kind == PolicyKind::kEncoder;
  if (request.m_multipass && !isEncoder) {
    throw UsageError("--multipass applies to encoder policies only");
  }
  const boost::intrusive_ptr<Proc::PolicyDefault> policy =
      isEncoder ? Proc::PolicyDefault::CreateEncoderPolicy()
                : Proc::PolicyDefault::CreateDecoderPolicy();
  if (request.m_settingsPath) {
    ApplySettingsFile(*policy, *request.m_settingsPath);
  }
  for (const std::string& name : request.m_disabled) {
    policy->SetImplementationDisabled(request.m_codecId, name, true);
  }
  if (request.m_exclusive) {
    policy->SetExclusiveImplementation(request.m_codecId, *request.m_exclusive, true);
  }

  // Any value but the one-pass mode asks for multi-pass encoding.
  Core::Property encoderSettings;
  encoderSettings.SetChild(Conf::IFormatCodec::TAG_MULTIPASS_ENCODING)
      .SetString(request.m_multipass ? "multi_pass" : Conf::IFormatCodec::TAG_ONE_PASS_MODE);

  Explanation explanation;
  explanation.m_policyOrder = policy->GetImplementationListOrder(request.m_codecId);
  explanation.m_selection = Proc::ExplainSelection(*policy, request.m_codecId, request.m_candidates,
                                                   isEncoder ? &encoderSettings : nullptr);
  return explanation;
}

}  // namespace PolicyTool
}  // namespace Zeltra
