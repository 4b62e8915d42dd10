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

TestMachine::TestMachine() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tnp-registry-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
  Machine::set_current(root_);
  reg_reset_cache();
}

TestMachine::~TestMachine() {
  reg_reset_cache();
  std::error_code ec;
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(root_, ec);
}

void TestMachine::copy_wine_prefix() const {
  copy_wine_registry(root_);
  reg_reset_cache();
}

void TestMachine::write(const std::string& name, const std::string& text) const {
  std::ofstream out(root_ / name, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string TestMachine::read(const std::string& name) const { return read_file(root_ / name); }

}  // namespace platform::testing
