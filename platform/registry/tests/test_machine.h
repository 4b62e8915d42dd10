// A machine in a temporary folder for one test; removed afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace platform::testing {

class TestMachine {
 public:
  TestMachine();
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  // Copies the registry files of the run's Wine prefix into the machine (the test checks first
  // with TNP_NEED_WINE_PREFIX).
  void copy_wine_prefix() const;
  void write(const std::string& name, const std::string& text) const;
  [[nodiscard]] std::string read(const std::string& name) const;

 private:
  std::filesystem::path root_;
};

// The run's Wine prefix (platform/tests/wine_prefix.h).
[[nodiscard]] std::filesystem::path wine_prefix_data();
[[nodiscard]] std::string read_file(const std::filesystem::path& p);

}  // namespace platform::testing
