// Settings: what a settings file holds, the custom orders and the disabled
// names, by codec id.
//
//   Settings settings;
//   settings.m_disabled["h264"].insert("decoder.cuda.h264");
//   boost::intrusive_ptr<Zeltra::Proc::PolicyDefault> policy = MakePolicy(settings);
//   policy->Serialize(output);  // the bytes of the settings file
//
// These are exactly the two tables that a policy saves. A codec id in
// m_orders may map to an empty list: that custom order hides the codec id's
// default. A codec id in m_disabled always maps to at least one name, since a
// saved empty set reads back as no entry; EraseEmptyDisabledSets() keeps it so.
#ifndef ZELTRA_TOOLS_COMMON_SETTINGS_H
#define ZELTRA_TOOLS_COMMON_SETTINGS_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <proc/PolicyDefault.h>

namespace Zeltra {
namespace Tools {

struct Settings {
  // Codec id to its custom trial order, first name first, as given.
  std::map<std::string, std::vector<std::string>> m_orders;
  // Codec id to its disabled names.
  std::map<std::string, std::set<std::string>> m_disabled;

  bool operator==(const Settings& other) const {
    return m_orders == other.m_orders && m_disabled == other.m_disabled;
  }
  bool operator!=(const Settings& other) const { return !(*this == other); }
};

// Removes the codec ids whose disabled set is empty.
void EraseEmptyDisabledSets(Settings& settings);

// Merges `settings` into `policy` as Deserialize would merge their settings
// tree: each custom order replaces the codec id's, each disabled name is
// added. The codec ids and names go in ascending order, so that each lands
// at the end of the policy's sorted tables and nothing has to move: the
// cost grows with the number of entries times its logarithm, whatever order
// the entries had in their file.
void ApplySettings(Proc::PolicyDefault& policy, const Settings& settings);

// A fresh policy without default orders that holds exactly `settings`, set
// through the policy's own setters.
boost::intrusive_ptr<Proc::PolicyDefault> MakePolicy(const Settings& settings);

}  // namespace Tools
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_COMMON_SETTINGS_H
