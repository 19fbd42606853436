/// \file
/// Removing a program's scratch files when SIGINT, SIGTERM, SIGHUP or
/// SIGPIPE ends it: an interrupt, a kill, a closed terminal, a closed pipe.
///
/// ```
///   int main() {
///     Zeltra::Core::InstallRemovalOnSignal();
///     ...
///   }
///
///   const int slot = Zeltra::Core::RegisterRemovalOnSignal("/tmp/scratch-1", true);
///   ...  // a SIGTERM here removes /tmp/scratch-1 with the files in it
///   Zeltra::Core::UnregisterRemovalOnSignal(slot);
/// ```
///
/// The handler removes every path registered at that moment (a file, or a
/// directory with the files and empty directories in it), then ends the
/// program by the same signal with its default action, so that whoever
/// waits for the program sees the usual status for the signal. It does only
/// what a signal handler may do, so it is safe whatever the program was
/// doing. AtomicFileOutput registers its named temporaries; a program that
/// never installs the handler keeps the signals' own behaviour.
///
/// Registration is lock-free and may come from any thread. A handler that
/// runs while another thread swaps the path of a slot may miss that path;
/// what is left over then is what a SIGKILL leaves, which the next run
/// cleans up.
#ifndef ZELTRA_CORE_REMOVALONSIGNAL_H
#define ZELTRA_CORE_REMOVALONSIGNAL_H

#include <string>

#include <core/HostExport.h>

namespace Zeltra {
namespace Core {

/// Installs the handler for SIGINT, SIGTERM, SIGHUP and SIGPIPE, except for
/// a signal that is ignored (as SIGINT is for a background job of a
/// non-interactive shell, or SIGHUP under nohup), which stays ignored. For
/// a program's main(); calling it again changes nothing.
ZELTRA_HOST_API void InstallRemovalOnSignal() noexcept;

/// Registers `path` for removal, as a directory with its contents when
/// `directory` is true. Returns the slot to unregister, or -1 when the path
/// is too long or every slot is taken (then nothing is removed for it).
ZELTRA_HOST_API int RegisterRemovalOnSignal(const std::string& path, bool directory) noexcept;

/// Gives up the slot that RegisterRemovalOnSignal() returned; -1 is ignored.
ZELTRA_HOST_API void UnregisterRemovalOnSignal(int slot) noexcept;

}  // namespace Core
}  // namespace Zeltra

#endif  // ZELTRA_CORE_REMOVALONSIGNAL_H
