#include <core/FileStreams.h>

#include <cerrno>
#include <cstring>

#include <core/StreamError.h>

namespace Zeltra {
namespace Core {
namespace {

[[noreturn]] void ThrowFileError(const char* what, const std::string& path, int error) {
  throw StreamError(std::string("cannot ") + what + " '" + path + "': " + std::strerror(error));
}

std::FILE* OpenFile(const std::string& path, const char* mode, const char* what) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file == nullptr) {
    ThrowFileError(what, path, errno);
  }
  return file;
}

}  // namespace

FileDataInput::FileDataInput(const std::string& path)
    : m_path(path), m_file(OpenFile(path, "rb", "open for reading")) {}

FileDataInput::~FileDataInput() { std::fclose(m_file); }

std::size_t FileDataInput::Read(void* buffer, std::size_t size) {
  const std::size_t count = std::fread(buffer, 1, size, m_file);
  if (count < size && std::ferror(m_file) != 0) {
    ThrowFileError("read", m_path, errno);
  }
  return count;
}

FileDataOutput::FileDataOutput(const std::string& path)
    : m_path(path), m_file(OpenFile(path, "wb", "create")) {}

FileDataOutput::~FileDataOutput() {
  if (m_file != nullptr) {
    std::fclose(m_file);
  }
}

void FileDataOutput::Write(const void* data, std::size_t size) {
  if (m_file == nullptr) {
    throw StreamError("cannot write '" + m_path + "': the file is closed");
  }
  if (std::fwrite(data, 1, size, m_file) != size) {
    ThrowFileError("write", m_path, errno);
  }
}

void FileDataOutput::Close() {
  if (m_file == nullptr) {
    return;
  }
  std::FILE* file = m_file;
  m_file = nullptr;
  const bool flushed = std::fflush(file) == 0;
  const int flushError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!flushed) {
    ThrowFileError("flush", m_path, flushError);
  }
  if (!closed) {
    ThrowFileError("close", m_path, errno);
  }
}

}  // namespace Core
}  // namespace Zeltra
