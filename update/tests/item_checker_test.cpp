#include <gtest/gtest.h>

#include "engine/Plugin.h"
#include "engine/Wizard.h"
#include "engine/tests/CollectionsTestSupport.h"
#include "platform/com/object.h"
#include "runtime/tests/fake_options.h"
#include "update/TNUPItemChecker.h"

namespace {

struct PluginOptions : IPluginOptions {
  std::string PluginDir() override { return "C:\\Plugins\\"; }
  bool AllowWarningMessages() override { return false; }
  bool RecordModeConfirm() override { return false; }
  bool RegLoadUserWarning() override { return false; }
  bool RegLoadMachineWarning() override { return false; }
  std::string EditPluginCommand() override { return {}; }
};

class ItemChecker : public engine_test::CollectionsTest {
 protected:
  ItemChecker() {
    SetPluginOptionsFactory([] { return std::make_unique<PluginOptions>(); });
    settings = platform::com::make_object<runtime_testing::FakeGlobalOptions>();
    settings->flags["AutoUpd_ShowPlugins"] = true;
    settings->flags["AutoUpd_ShowWizards"] = true;
    checker.PluginExtension = "TNP";
    checker.CreateGlobalOptions = [this] { return platform::com::ComPtr<tnpSettings::IGlobalOptions>(settings); };
    checker.CreatePlugin = [] { return platform::com::ComPtr<tnpEngine::IPlugin>(platform::com::make_object<TPlugin>()); };
    checker.CreateWizard = [] { return platform::com::ComPtr<tnpEngine::IWizard>(platform::com::make_object<TWizard>()); };
    engine_test::PluginText p;
    p.Extra = {"\"VERSION\"=\"1.0.0.12345\""};
    WritePlugin("Desk.tnp", p);
    p.Extra = {"\"VERSION\"=\"2.0\""};
    WritePlugin("Same.tnp", p);
    machine.Write("C:\\Plugins\\Broken.tnp", "not a plugin");
    machine.Write("C:\\Wizards\\Setup.tnw",
                  "\"FILE\"=\"Velmora Systems Tarnix Wizard 4.0\"\r\n\"NAME\"=\"Setup\"\r\n\"VERSION\"=\"3.1\"\r\n");
  }
  ~ItemChecker() override { SetPluginOptionsFactory(nullptr); }

  void offer(const std::string& name, const std::string& version) {
    auto& item = list.Item(list.AddItem());
    item.FileName = name;
    item.RemoteVersion = version;
  }
  [[nodiscard]] std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (int i = 1; i <= list.Count(); ++i) {
      const auto& it = list.Item(i);
      out.push_back(it.FileName + " " + it.TypeText + " " + it.LocalVersion + " " + it.StatusText);
    }
    return out;
  }

  platform::com::ComPtr<runtime_testing::FakeGlobalOptions> settings;
  TTNUPLogfile log;
  TTNUPList list{log};
  TTNUPItemChecker checker{log};
};

TEST_F(ItemChecker, KindsVersionsAndStatus) {
  settings->flags["AutoUpd_ShowCurrentItems"] = true;
  offer("Desk.tnp", "1.0.0.12346");  // every digit counts: newer
  offer("same.TNP", "2.0");          // the name's letter case does not matter to the engine's lookup
  offer("Broken.tnp", "1.0");        // installed but unreadable: new
  offer("Setup.tnw", "3.0");         // the installed wizard is newer
  offer("Missing.tnp", "1.0");
  offer("README", "1");              // no extension: a wizard
  offer("..\\Desk.tnp", "9");        // never looked up outside the folders
  checker.CheckItems(list);
  EXPECT_EQ(rows(), (std::vector<std::string>{
                        "Desk.tnp PLUG 1.0.0.12345 Updated", "same.TNP PLUG 2.0 Already installed", "Broken.tnp PLUG n/a NEW",
                        "Setup.tnw WIZ 3.1 Already installed", "Missing.tnp PLUG n/a NEW", "README WIZ n/a NEW",
                        "..\\Desk.tnp PLUG n/a NEW"}));
}

TEST_F(ItemChecker, FiltersByKindAndCurrentItems) {
  settings->flags["AutoUpd_ShowPlugins"] = false;
  offer("A.tnp", "1");
  offer("B.tnp", "1");
  offer("Setup.tnw", "3.1");
  offer("Other.tnw", "1");
  checker.CheckItems(list);
  EXPECT_EQ(rows(), std::vector<std::string>{"Other.tnw WIZ n/a NEW"});
  const std::string text = log.GetText();
  EXPECT_NE(text.find("Removing Setup.tnw (ID: 1)"), std::string::npos);
  EXPECT_NE(text.find("Removing finished, remaining items in list: 1"), std::string::npos);
}

TEST_F(ItemChecker, EmptyListAndFailingObjects) {
  checker.CheckItems(list);
  EXPECT_NE(log.GetText().find("remaining items in list: 0"), std::string::npos);
  checker.CreatePlugin = []() -> platform::com::ComPtr<tnpEngine::IPlugin> { throw std::runtime_error("Class not registered"); };
  offer("A.tnp", "1");
  EXPECT_THROW(checker.CheckItems(list), std::runtime_error);
}

}  // namespace
