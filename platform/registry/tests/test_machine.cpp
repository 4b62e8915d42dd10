#include "test_machine.h"

#include "platform/machine.h"
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::testing {

std::filesystem::path wine_prefix_data() { return std::filesystem::path(TNP_SOURCE_DIR) / ".." / "shared" / "testdata" / "wine-prefix"; }

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TestMachine::TestMachine() : TempMachine(Layout::Empty) { reg_reset_cache(); }

TestMachine::~TestMachine() { reg_reset_cache(); }

void TestMachine::copy_wine_prefix() const {
  for (const char* f : {"system.reg", "user.reg", "userdef.reg"}) {
    std::filesystem::copy_file(wine_prefix_data() / f, root() / f, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(root() / f, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  reg_reset_cache();
}

void TestMachine::write(const std::string& name, const std::string& text) const {
  std::ofstream out(root() / name, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string TestMachine::read(const std::string& name) const { return read_file(root() / name); }

}  // namespace platform::testing
