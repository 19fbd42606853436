/// \class Zeltra::Core::StreamError
/// StreamError: a stream could not be opened, read, written or closed.
/// what() names the operation and, for files, the path and the system's reason.
#ifndef ZELTRA_CORE_STREAMERROR_H
#define ZELTRA_CORE_STREAMERROR_H

#include <stdexcept>
#include <string>

#include <core/HostExport.h>

namespace Zeltra {
namespace Core {

class ZELTRA_HOST_API StreamError : public std::runtime_error {
 public:
  /// An error whose what() is `message`.
  explicit StreamError(const std::string& message);
  ~StreamError() override;
};

}  // namespace Core
}  // namespace Zeltra

#endif  // ZELTRA_CORE_STREAMERROR_H
