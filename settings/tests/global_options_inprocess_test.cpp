// TGlobalOptions in-process, where the installation's configuration differs from the shipped one
// or the registry refuses writes.
#include "platform/fonts.h"
#include "platform/text.h"
#include "settings/GlobalOptions.h"
#include "settings/tests/fake_wine_server.h"
#include "settings/tests/settings_fixture.h"

namespace settings_testing {
namespace {

class GlobalOptionsInProcess : public SettingsTest {
 protected:
  static platform::com::ComPtr<TGlobalOptions> create() { return platform::com::make_object<TGlobalOptions>(); }
};

TEST_F(GlobalOptionsInProcess, ResetTakesTheFirstInstalledFontOrElseTheThird) {
  const std::vector<std::string> families = platform::font_families();
  struct Case {
    std::string font1, font2, font3, chosen;
  };
  std::vector<Case> cases = {{"No Such Font A", "No Such Font B", "No Such Font C", "No Such Font C"}};
  if (!families.empty()) {
    const std::string installed = families.front();
    cases.push_back({"No Such Font A", installed, "No Such Font C", installed});
    cases.push_back({platform::to_upper(installed), "No Such Font B", "No Such Font C", platform::to_upper(installed)});
  } else {
    GTEST_LOG_(INFO) << "no fonts installed: only the fallback is checked";
  }
  for (const Case& c : cases) {
    set_cfg("DefaultConfig-Font1", c.font1);
    set_cfg("DefaultConfig-Font2", c.font2);
    set_cfg("DefaultConfig-Font3", c.font3);
    auto options = create();
    options->ResetConfiguration();
    EXPECT_EQ(options->get_DefaultUIFontName(), c.chosen) << c.font1 << " / " << c.font2;
  }
}

TEST_F(GlobalOptionsInProcess, WithoutSystemCfgTheDefaultKeyAndTheBaseFolderAreUsed) {
  fs::remove(base_ / "cfg" / "system.cfg");
  tnpResetToolsState();
  auto options = create();
  const std::string key = "Software\\Velmora Systems\\\\CurrentVersion";
  EXPECT_EQ(value(platform::HKEY_CURRENT_USER, key, "Plugin Directory")->as_string(), kBase);
  EXPECT_EQ(value(platform::HKEY_CURRENT_USER, key, "Logfile Directory")->as_string(), kBase);
  EXPECT_EQ(value(platform::HKEY_CURRENT_USER, key, "Edit Plugin Cmd")->as_string(), "");
  EXPECT_EQ(options->get_RegistryBasePath(), "");
  EXPECT_EQ(options->get_EditPluginCommand(), "");
}

TEST_F(GlobalOptionsInProcess, RefusedWritesFailTheCreationAndTheCallWithTheRegistryError) {
  {
    FakeWineServer wine(machine_.root());
    try {
      (void)create();
      FAIL() << "created although the first-use writes failed";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("Failed to set data for 'Plugin Directory'"), std::string::npos) << e.what();
    }
  }
  auto options = create();
  FakeWineServer wine(machine_.root());
  EXPECT_EQ(platform::com::failed(options->raw_put_SafeMode(true)), true);
  const auto info = platform::com::take_error_info();
  ASSERT_TRUE(info);
  EXPECT_NE(info->description.find("Failed to set data for 'Safe Mode'"), std::string::npos) << info->description;
  EXPECT_NE(info->description.find("Wine"), std::string::npos) << info->description;
  EXPECT_FALSE(options->get_SafeMode()) << "nothing changed";
}

}  // namespace
}  // namespace settings_testing
