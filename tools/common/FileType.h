// The kind of a file as messages name it: "a FIFO", "a directory", ...
//
//   throw Failure(path + ": is " + FileTypeName(status.st_mode) + ", not a settings file");
#ifndef ZELTRA_TOOLS_COMMON_FILETYPE_H
#define ZELTRA_TOOLS_COMMON_FILETYPE_H

#include <sys/types.h>

namespace Zeltra {
namespace Tools {

// With its article, for the file type bits of `mode` (st_mode of stat).
const char* FileTypeName(mode_t mode);

}  // namespace Tools
}  // namespace Zeltra

#endif  // ZELTRA_TOOLS_COMMON_FILETYPE_H
