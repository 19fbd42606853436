// The policy as this host uses it: made by its factory, given the settings
// file and the command line's switches, then asked for a trial order.
//
//   PolicyTimings timings;
//   auto policy = CreateConfiguredPolicy(CodecKind::kDecoder, options, timings);
//   const Selection selection = SelectTrialOrder(*policy, "h264", candidates, nullptr);
//   for (const std::string& name : selection.m_trialOrder) { /* try name */ }
//
// Every policy call is timed with a steady clock, so that a report can show
// what the policy costs beside the opening of the codecs.
#ifndef ZELTRA_MEDIA_HOST_POLICYSELECTION_H
#define ZELTRA_MEDIA_HOST_POLICYSELECTION_H

#include <optional>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <core/Property.h>
#include <proc/PolicyDefault.h>
#include <proc/SelectionExplanation.h>

#include "CodecKind.h"

namespace Zeltra {
namespace MediaHost {

struct PolicyOptions {
  std::string m_settingsFile;              // empty: none
  std::vector<std::string> m_disabled;     // disabled for every codec id
  std::optional<std::string> m_exclusive;  // exclusive for every codec id
};

// Milliseconds spent making and configuring the policy.
struct PolicyTimings {
  double m_createMs = 0;    // the factory
  double m_settingsMs = 0;  // Deserialize of the settings file
};

// Milliseconds spent in the queries for one stream.
struct SelectionTimings {
  double m_sortMs = 0;
  double m_filterDisabledMs = 0;
  double m_filterEncoderSettingsMs = 0;
  double m_explainMs = 0;  // ExplainSelection, for the report only
};

struct Selection {
  std::vector<std::string> m_candidates;  // as handed to the policy
  std::vector<std::string> m_trialOrder;  // what the queries left
  std::vector<Proc::CandidateAccount> m_accounts;
  SelectionTimings m_timings;
};

// The factory's policy for `kind`, then the settings file merged in. The
// settings file is read as zeltra-policy reads it (see SettingsFile.h):
// within its size limit, a regular file holding a settings tree. Throws
// MediaError naming the settings file when it cannot be read.
boost::intrusive_ptr<Proc::PolicyDefault> CreateConfiguredPolicy(CodecKind kind,
                                                                 const PolicyOptions& options,
                                                                 PolicyTimings& timings);

// Disables every name of `options.m_disabled` and makes
// `options.m_exclusive` exclusive for `codecId`, which a stream's codec id
// is known only once its input is open. Returns the milliseconds it took.
double ApplyOptions(Proc::PolicyDefault& policy, const std::string& codecId,
                    const PolicyOptions& options);

// Sorts `candidates`, filters the disabled ones and, with `encoderSettings`,
// the encoders that cannot serve them; explains every name's fate.
Selection SelectTrialOrder(const Proc::PolicyDefault& policy, const std::string& codecId,
                           const std::vector<std::string>& candidates,
                           const Core::Property* encoderSettings);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_POLICYSELECTION_H
