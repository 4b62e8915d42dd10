// A machine of its own in a temporary folder for each test; removed afterwards.
#pragma once

#include "platform/machine.h"
#include "platform/path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

class TempMachine {
 public:
  enum class Layout {
    Windows,  // drive C: with the Windows folders and the registry files of a fresh installation
    Empty,    // an empty machine folder (the registry's own tests make their files)
  };

  explicit TempMachine(Layout layout = Layout::Windows);
  ~TempMachine();
  TempMachine(const TempMachine&) = delete;
  TempMachine& operator=(const TempMachine&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] std::filesystem::path c() const { return root_ / "drive_c"; }
  // A folder beside the machine, outside every drive.
  [[nodiscard]] std::filesystem::path outside() const { return base_ / "outside"; }

  static void write(const std::filesystem::path& file, const std::string& bytes);
  [[nodiscard]] static std::string read(const std::filesystem::path& file);

 private:
  std::filesystem::path base_;
  std::filesystem::path root_;
};

}  // namespace testsupport
