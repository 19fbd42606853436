#include <core/MemoryStreams.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace Zeltra {
namespace Core {

MemoryDataInput::MemoryDataInput(std::string bytes) noexcept : m_bytes(std::move(bytes)) {}

MemoryDataInput::~MemoryDataInput() = default;

std::size_t MemoryDataInput::Read(void* buffer, std::size_t size) {
  const std::size_t count = std::min(size, Remaining());
  if (count != 0) {
    std::memcpy(buffer, m_bytes.data() + m_position, count);
  }
  m_position += count;
  return count;
}

MemoryDataOutput::MemoryDataOutput() noexcept = default;

MemoryDataOutput::~MemoryDataOutput() = default;

void MemoryDataOutput::Write(const void* data, std::size_t size) {
  m_bytes.append(static_cast<const char*>(data), size);
}

}  // namespace Core
}  // namespace Zeltra
