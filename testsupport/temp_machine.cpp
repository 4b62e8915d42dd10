#include "testsupport/temp_machine.h"

#include "platform/machine.h"
#include "platform/path.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

TempMachine::TempMachine(Layout layout) {
  std::string tmpl = (fs::temp_directory_path() / "tnp-test-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  base_ = tmpl;
  root_ = base_ / "machine";
  if (layout == Layout::Windows) {
    platform::Machine::create(root_);
    platform::Machine::set_current(root_);
    (void)platform::set_current_directory("C:\\");
  } else {
    fs::create_directories(root_);
    platform::Machine::set_current(root_);
  }
}

TempMachine::~TempMachine() {
  std::error_code ec;
  fs::current_path("/", ec);
  // A test may leave the machine folder read-only; as a plain user it could not be removed then.
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(base_, ec);
}

void TempMachine::write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string TempMachine::read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace testsupport
