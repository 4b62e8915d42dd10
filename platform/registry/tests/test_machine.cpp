#include "test_machine.h"

#include "platform/machine.h"
#include "platform/registry/registry.h"
#include "platform/tests/wine_prefix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::testing {

std::filesystem::path wine_prefix_data() { return wine_prefix(); }

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TestMachine::TestMachine() : TempMachine(Layout::Empty) { reg_reset_cache(); }

TestMachine::~TestMachine() { reg_reset_cache(); }

void TestMachine::copy_wine_prefix() const {
  copy_wine_registry(root());
  reg_reset_cache();
}

void TestMachine::write(const std::string& name, const std::string& text) const {
  std::ofstream out(root() / name, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string TestMachine::read(const std::string& name) const { return read_file(root() / name); }

}  // namespace platform::testing
