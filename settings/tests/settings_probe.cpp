// A second process on the test's machine (TNP_MACHINE): creates the settings classes through the
// registry and changes or counts a list.
//   settings_probe favorites-add <name> <file>   adds a favourite, exit 0
//   settings_probe programs-count                exit code: the number of external programs
#include "typelib/tnpSettings.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
  try {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "favorites-add" && argc == 4) {
      tnpSettings::CoFavorites::Create()->Add(argv[2], argv[3]);
      return 0;
    }
    if (command == "programs-count") return tnpSettings::CoExternalPrograms::Create()->Count();
    std::fprintf(stderr, "unknown command\n");
    return 200;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 201;
  }
}
