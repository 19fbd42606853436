/// \file
/// The codec ids and implementation names that the format configuration
/// defines, as lists: the one place that enumerates the constants of
/// IFormatCodec and IFormatCodecVideo, for programs and tests that walk them.
///
/// ```
///   for (const std::string& codecId : Zeltra::Conf::KnownCodecIds()) {
///     std::cout << codecId << "\n";
///   }
/// ```
///
/// Each list is built on its first use from the constants, never changes
/// afterwards, and may be read from several threads at once. Adding a
/// constant means adding it to its list in KnownFormatNames.cpp as well.
#ifndef ZELTRA_CONF_KNOWNFORMATNAMES_H
#define ZELTRA_CONF_KNOWNFORMATNAMES_H

#include <string>
#include <vector>

#include <core/HostExport.h>

namespace Zeltra {
namespace Conf {

/// Every codec id, each once.
ZELTRA_HOST_API const std::vector<std::string>& KnownCodecIds();

/// Every decoder implementation name, each once, the FFmpeg decoder first.
ZELTRA_HOST_API const std::vector<std::string>& KnownDecoderNames();

/// Every encoder implementation name, each once, the FFmpeg encoder first.
ZELTRA_HOST_API const std::vector<std::string>& KnownEncoderNames();

/// Tells whether `name` is one of the decoder or encoder names above.
ZELTRA_HOST_API bool IsKnownImplementationName(const std::string& name);

}  // namespace Conf
}  // namespace Zeltra

#endif  // ZELTRA_CONF_KNOWNFORMATNAMES_H
