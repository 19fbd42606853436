// Takes the edit lock of a settings file as zeltra-policy does, creates a
// marker file to say so, and holds the lock until it is killed:
//
//   lock_holder policy.settings holding &
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>

#include "SettingsLock.h"
#include "ToolErrors.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: lock_holder SETTINGS_FILE MARKER_FILE\n";
    return 2;
  }
  try {
    const Zeltra::Tools::SettingsLock lock(argv[1], std::chrono::seconds(10));
    std::ofstream(argv[2]) << "locked\n";
    for (;;) {
      ::pause();
    }
  } catch (const Zeltra::Tools::Failure& error) {
    std::cerr << "lock_holder: " << error.what() << "\n";
    return 1;
  }
}
