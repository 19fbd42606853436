// The commands of zeltra-policy, one function each, on streams that the
// caller hands in (the program's own, or a test's).
//
//   Disable("policy.settings", "h264", {"decoder.cuda.h264"}, std::chrono::seconds(10),
//           std::cerr);
//   Show("policy.settings", /*json=*/false, std::cout);
//
// Editing commands (Disable, Enable, SetOrder, ResetOrder, Import) take the
// settings file's lock, read the file (a missing one counts as empty),
// change the settings, save them atomically and release the lock; `wait`
// bounds how long they wait for another editor. They print nothing on
// success. Codec ids and names that the format configuration does not know
// are accepted, with one warning line each on `err` for the first few and
// one line that counts the rest.
//
// Every command throws Failure (exit status 1) with one line naming the
// file and the fault, the settings file left as it was, and UsageError
// (exit status 2) for a request that the arguments cannot make.
#ifndef ZELTRA_TOOLS_POLICY_COMMANDS_H
#define ZELTRA_TOOLS_POLICY_COMMANDS_H

#include <chrono>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "Explain.h"

namespace Zeltra {
namespace PolicyTool {

using Names = std::vector<std::string>;

// Prints the settings in `file` readably, or with `json` as the JSON
// document that Export prints. A missing file is a Failure.
void Show(const std::string& file, bool json, std::ostream& out);

// Adds `names` to the disabled names of `codecId`. Disable and SetOrder
// refuse a codec id or name that is not valid UTF-8, as export would, and
// leave the file as it was; Enable and ResetOrder only take such a name
// away, so that they can mend a file that holds one.
void Disable(const std::string& file, const std::string& codecId, const Names& names,
             std::chrono::milliseconds wait, std::ostream& err);

// Removes `names` from the disabled names of `codecId`; names that are not
// disabled are left alone.
void Enable(const std::string& file, const std::string& codecId, const Names& names,
            std::chrono::milliseconds wait, std::ostream& err);

// Makes `names` the custom trial order of `codecId`, as given.
void SetOrder(const std::string& file, const std::string& codecId, const Names& names,
              std::chrono::milliseconds wait, std::ostream& err);

// Removes the custom trial order of `codecId`, so that its default applies.
void ResetOrder(const std::string& file, const std::string& codecId, std::chrono::milliseconds wait,
                std::ostream& err);

// Prints the settings in `file` as one JSON document. A missing file is a
// Failure.
void Export(const std::string& file, std::ostream& out);

// Replaces the settings in `file` with those of the JSON document read from
// `jsonSource`, a path or "-" for `in`, up to kJsonDocument's limit. The
// document is read and checked before the lock is taken; a file that exists
// must be a settings file. A FIFO at `jsonSource` gets `wait` for its writer
// to come, then the lock gets `wait` of its own.
void Import(const std::string& file, const std::string& jsonSource, std::istream& in,
            std::chrono::milliseconds wait, std::ostream& err);

// Prints the trial order and every candidate's fate, readably or as JSON.
void RunExplain(const ExplainRequest& request, bool json, std::ostream& out, std::ostream& err);

// Prints the known codec ids, decoder names and encoder names.
void ListNames(bool json, std::ostream& out);

}  // namespace PolicyTool
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_POLICY_COMMANDS_H
