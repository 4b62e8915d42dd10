// A machine in a temporary folder for one test; removed afterwards.
#pragma once

#include "testsupport/temp_machine.h"

#include <filesystem>
#include <string>

namespace platform::testing {

// An empty machine folder, the registry's cache dropped before and after.
class TestMachine : public testsupport::TempMachine {
 public:
  TestMachine();
  ~TestMachine();

  // Copies the registry files of the run's Wine prefix into the machine (the test checks first
  // with TNP_NEED_WINE_PREFIX).
  void copy_wine_prefix() const;
  void write(const std::string& name, const std::string& text) const;
  [[nodiscard]] std::string read(const std::string& name) const;
};

// The run's Wine prefix (platform/tests/wine_prefix.h).
[[nodiscard]] std::filesystem::path wine_prefix_data();
[[nodiscard]] std::string read_file(const std::filesystem::path& p);

}  // namespace platform::testing
