// A second process on the test's machine (TNP_MACHINE): reads or changes the lists through the
// registered settings library.
//   config_probe favorites                   prints "name|file" per favourite
//   config_probe programs                    prints "name|program" per external program
//   config_probe favorites-add <name> <file> adds a favourite
#include "typelib/tnpSettings.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  try {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "favorites") {
      auto list = tnpSettings::CoFavorites::Create();
      for (int i = 1, n = list->Count(); i <= n; ++i) std::cout << list->ItemName(i) << "|" << list->ItemFileName(i) << "\n";
      return 0;
    }
    if (command == "programs") {
      auto list = tnpSettings::CoExternalPrograms::Create();
      for (int i = 1, n = list->Count(); i <= n; ++i) std::cout << list->ItemName(i) << "|" << list->ItemEXE(i) << "\n";
      return 0;
    }
    if (command == "favorites-add" && argc == 4) {
      tnpSettings::CoFavorites::Create()->Add(argv[2], argv[3]);
      return 0;
    }
    std::fprintf(stderr, "unknown command\n");
    return 200;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 201;
  }
}
