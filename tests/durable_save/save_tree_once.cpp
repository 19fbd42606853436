// Saves a small settings tree to the path given, once, through the durable
// path, for the test that traces its system calls.
//
//   zeltra_save_tree_once PATH [--named-temporary]
//
// --named-temporary refuses unnamed files to this process (a seccomp
// filter), so that the save takes the way of file systems without them.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <core/AtomicFileOutput.h>
#include <core/Property.h>

#include "SaveDirectory.h"

int main(int argc, char** argv) {
  const bool named = argc == 3 && std::strcmp(argv[2], "--named-temporary") == 0;
  if (argc != 2 && !named) {
    std::fprintf(stderr, "usage: %s PATH [--named-temporary]\n", argv[0]);
    return 2;
  }
  std::string why;
  if (named && !Zeltra::Testing::UseTemporaryKind(Zeltra::Testing::TemporaryKind::kNamed, &why)) {
    std::fprintf(stderr, "cannot refuse unnamed files: %s\n", why.c_str());
    return 3;
  }
  Zeltra::Core::Property root;
  Zeltra::Core::Property& list = root.SetChild("Order").SetChild("h264");
  list.SetArrayType();
  list.Add(Zeltra::Core::Property("decoder.ffmpeg"));
  root.SetChild("Disabled");
  try {
    Zeltra::Core::SavePropertyTree(root, argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
