// Runs every conformance/*.vbs and compares what it prints with the .out beside it. Files named
// safe_*.vbs run under the safe subset without user interface. conformance/windows/ holds one
// small script per behaviour of Windows' own VBScript that the engine once lacked, each .out
// being what Windows prints for it. Each script gets "nqset", a host object whose members are
// also callable without its name, as the plugin engine adds it.
#include "script/runner.h"
#include "script/script_control.h"
#include "script/tests/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

fs::path conformance_dir() { return fs::path(TNP_SOURCE_DIR) / "script" / "tests" / "conformance"; }

// Names relative to conformance/, without the extension ("windows/R01_...").
std::vector<std::string> scripts() {
  std::vector<std::string> names;
  for (const char* dir : {"", "windows"}) {
    for (const auto& e : fs::directory_iterator(conformance_dir() / dir))
      if (e.path().extension() == ".vbs") names.push_back((fs::path(dir) / e.path().stem()).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string test_name(const std::string& script) {
  std::string n = script;
  std::replace(n.begin(), n.end(), '/', '_');
  return n;
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void add_host(script::ScriptControl& control, void*) {
  control.add_object("nqset", platform::com::ComPtr<platform::com::IDispatch>(new script::testing::HostObject),
                     true);
}

class Conformance : public ::testing::TestWithParam<std::string> {};

TEST_P(Conformance, PrintsExpectedOutput) {
  const fs::path vbs = conformance_dir() / (GetParam() + ".vbs");
  const fs::path expected = conformance_dir() / (GetParam() + ".out");
  std::ostringstream out;
  script::RunOptions options;
  options.timeout_ms = 20000;
  options.prepare = add_host;
  // As the plugin object runs scripts: the safe subset and no user interface.
  options.safe_subset = GetParam().rfind("safe_", 0) == 0;
  options.allow_ui = !options.safe_subset;
  script::run_script(read(vbs), out, out, options);
  // TNP_UPDATE_CONFORMANCE=1 writes what a new script prints, for review before it is committed.
  if (std::getenv("TNP_UPDATE_CONFORMANCE") && !fs::exists(expected)) std::ofstream(expected, std::ios::binary) << out.str();
  ASSERT_TRUE(fs::exists(expected)) << expected;
  EXPECT_EQ(out.str(), read(expected)) << "in " << vbs;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Conformance, ::testing::ValuesIn(scripts()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return test_name(i.param); });

}  // namespace
