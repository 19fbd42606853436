/*
 * Maps a file mode to a fixed phrase for messages.
 */
#include "FileType.h"

#include <sys/stat.h>

namespace Zeltra {
namespace Tools {

const char* FileTypeName(mode_t mode) {
  // The mask drops the permission bits; with them, a mode such as 0100644 would match no case.
  switch (mode & S_IFMT) {
    case S_IFREG:
      return "a regular file";
    case S_IFDIR:
      return "a directory";
    case S_IFIFO:
      return "a FIFO";
    case S_IFCHR:
      return "a character device";
    case S_IFBLK:
      return "a block device";
    case S_IFSOCK:
      return "a socket";
    case S_IFLNK:
      return "a symbolic link";
    default:
      return "a file of unknown type";
  }
}

}  // namespace Tools
}  // namespace Zeltra
