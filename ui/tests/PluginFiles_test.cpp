// The plugins installed with the suite: every header passes the engine's loader with the keys a
// user sees in the dialog, and every body compiles in the script host.
#include "engine/PluginLoader.h"
#include "testsupport/temp_machine.h"
#include "script/script_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kPluginFolder = TNP_SOURCE_DIR "/ui/install/plugins";

std::vector<std::string> PluginNames() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(kPluginFolder))
    if (e.path().extension() == ".tnp") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class PluginFileTest : public ::testing::TestWithParam<std::string> {
 protected:
  // Loads the plugin from C:\plugins\ of a machine of its own, as the engine finds it.
  TPluginLoader Load() {
    const std::string text = testsupport::TempMachine::read(kPluginFolder / GetParam());
    testsupport::TempMachine::write(machine.c() / "plugins" / GetParam(), text);
    TPluginLoader l;
    l.LoadPluginFile("C:\\plugins\\" + GetParam());
    return l;
  }
  testsupport::TempMachine machine;
};

TEST_P(PluginFileTest, HeaderCarriesWhatTheDialogShows) {
  const TPluginLoader l = Load();
  EXPECT_EQ(l.File, "Velmora Systems Tarnix Plugin 6.0");
  EXPECT_EQ(l.Author, "Tarnix Pro team");
  EXPECT_EQ(l.Language, "VBScript");
  EXPECT_FALSE(l.Version.empty());
  EXPECT_FALSE(l.Copyright.empty());
  EXPECT_FALSE(l.GetUIPath(1).empty());
  for (int n = 1; n <= l.Count; ++n) EXPECT_FALSE(l.GetElementText(n).empty()) << "TEXT " << n;
  for (int n = l.Count + 1; n <= 5; ++n) EXPECT_TRUE(l.GetElementText(n).empty()) << "TEXT " << n;
  EXPECT_FALSE(l.GetDescription(1).empty());
  EXPECT_FALSE(l.GetComment(1).empty());
  // Empty fits every Windows; otherwise one flag per system.
  EXPECT_TRUE(l.OSVersion.empty() ||
              (l.OSVersion.size() == 7 && l.OSVersion.find_first_not_of("01") == std::string::npos))
      << l.OSVersion;
  // A doubled quote inside a value shows as two quotes in the dialog.
  for (int n = 1; n <= 20; ++n) EXPECT_EQ(l.GetDescription(n).find("\"\""), std::string::npos);
}

TEST_P(PluginFileTest, BodyCompilesWithItsThreeEvents) {
  const TPluginLoader l = Load();
  const std::string& code = l.GetCode();
  for (const char* event : {"Sub Plugin_Initialize()", "Sub Plugin_Apply(Element, Position)", "Sub Plugin_Terminate()"})
    EXPECT_NE(code.find(event), std::string::npos) << event;
  script::ScriptControl control;
  control.set_language("VBScript");
  control.set_use_safe_subset(true);
  control.set_allow_ui(false);
  EXPECT_NO_THROW(control.add_code(code)) << control.error().description << " at line "
                                          << control.error().line << ": " << control.error().text;
}

INSTANTIATE_TEST_SUITE_P(Installed, PluginFileTest, ::testing::ValuesIn(PluginNames()),
                         [](const auto& info) {
                           std::string n = info.param.substr(0, info.param.size() - 4);
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

// The set shows every element kind of the dialog at least once.
TEST(PluginSet, CoversEveryElementKind) {
  testsupport::TempMachine machine;
  std::set<int> kinds;
  for (const auto& name : PluginNames()) {
    testsupport::TempMachine::write(machine.c() / "plugins" / name,
                                          testsupport::TempMachine::read(kPluginFolder / name));
    TPluginLoader l;
    l.LoadOnlyTypeInfo = true;
    l.LoadPluginFile("C:\\plugins\\" + name);
    kinds.insert(l.Type);
  }
  EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
