// The exit statuses of zeltra-policy and zeltra-media-host, in one place.
//
//   return job.m_error.empty() ? kExitSuccess : kExitFailure;
#ifndef ZELTRA_TOOLS_COMMON_EXITSTATUS_H
#define ZELTRA_TOOLS_COMMON_EXITSTATUS_H

namespace Zeltra {
namespace Tools {

// The program did what it was asked: every file was done, every command
// succeeded (--help and --version included).
constexpr int kExitSuccess = 0;
// A file could not be read, parsed, locked, saved or done, or the output
// could not be written; one line on standard error per failure names the
// file and the fault.
constexpr int kExitFailure = 1;
// The arguments are wrong.
constexpr int kExitUsage = 2;

}  // namespace Tools
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_COMMON_EXITSTATUS_H
