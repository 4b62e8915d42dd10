// A machine of its own in a temporary folder for each test; removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine.h"
#include "platform/path.h"

namespace platform::testing {

class TempMachine {
 public:
  TempMachine() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tnp-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    base_ = tmpl;
    root_ = base_ / "machine";
    Machine::create(root_);
    Machine::set_current(root_);
    (void)platform::set_current_directory("C:\\");
  }
  ~TempMachine() {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(base_, ec);
  }
  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] std::filesystem::path c() const { return root_ / "drive_c"; }
  // A folder beside the machine, outside every drive.
  [[nodiscard]] std::filesystem::path outside() const { return base_ / "outside"; }

  static void write(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  static std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  std::filesystem::path base_;
  std::filesystem::path root_;
};

}  // namespace platform::testing
