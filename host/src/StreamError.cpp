#include <core/StreamError.h>

namespace Zeltra {
namespace Core {

StreamError::StreamError(const std::string& message) : std::runtime_error(message) {}

StreamError::~StreamError() = default;

}  // namespace Core
}  // namespace Zeltra
