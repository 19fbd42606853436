#include "PolicySelection.h"

#include "FfmpegHandles.h"
#include "SettingsFile.h"
#include "Stopwatch.h"
#include "ToolErrors.h"

namespace Zeltra {
namespace MediaHost {

using Proc::PolicyDefault;

boost::intrusive_ptr<PolicyDefault> CreateConfiguredPolicy(CodecKind kind,
                                                           const PolicyOptions& options,
                                                           PolicyTimings& timings) {
  Stopwatch create;
  boost::intrusive_ptr<PolicyDefault> policy = kind == CodecKind::kDecoder
                                                   ? PolicyDefault::CreateDecoderPolicy()
                                                   : PolicyDefault::CreateEncoderPolicy();
  timings.m_createMs = create.ElapsedMs();

  if (!options.m_settingsFile.empty()) {
    Stopwatch settings;
    try {
      Tools::ApplySettingsFile(*policy, options.m_settingsFile);
    } catch (const Tools::Failure& error) {
      throw MediaError(error.what());
    }
    timings.m_settingsMs = settings.ElapsedMs();
  }

  return policy;
}

double ApplyOptions(PolicyDefault& policy, const std::string& codecId,
                    const PolicyOptions& options) {
  Stopwatch setters;
  for (const std::string& name : options.m_disabled) {
    policy.SetImplementationDisabled(codecId, name, true);
  }
  if (options.m_exclusive) {
    policy.SetExclusiveImplementation(codecId, *options.m_exclusive, true);
  }
  return setters.ElapsedMs();
}

Selection SelectTrialOrder(const PolicyDefault& policy, const std::string& codecId,
                           const std::vector<std::string>& candidates,
                           const Core::Property* encoderSettings) {
  Selection selection;
  selection.m_candidates = candidates;
  selection.m_trialOrder = candidates;

  Stopwatch sort;
  policy.SortImplementationList(codecId, selection.m_trialOrder);
  selection.m_timings.m_sortMs = sort.ElapsedMs();

  Stopwatch filterDisabled;
  policy.FilterDisabledImplementations(codecId, selection.m_trialOrder);
  selection.m_timings.m_filterDisabledMs = filterDisabled.ElapsedMs();

  if (encoderSettings != nullptr) {
    Stopwatch filterSettings;
    policy.FilterImplementationsByEncoderSettings(codecId, selection.m_trialOrder,
                                                  *encoderSettings);
    selection.m_timings.m_filterEncoderSettingsMs = filterSettings.ElapsedMs();
  }

  Stopwatch explain;
  selection.m_accounts =
      Proc::ExplainSelection(policy, codecId, candidates, encoderSettings).m_accounts;
  selection.m_timings.m_explainMs = explain.ElapsedMs();
  return selection;
}

}  // namespace MediaHost
}  // namespace Zeltra
