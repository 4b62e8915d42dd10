#include <gtest/gtest.h>

#include "update/TNUPItemChecker.h"
#include "update/tests/update_fixture.h"

namespace {

class ItemChecker : public update_testing::EngineMachine {
 protected:
  ItemChecker() {
    checker.PluginExtension = "TNP";
    wire(checker);
    machine.Write("C:\\Plugins\\Desk.tnp", plugin_text("1.0.0.12345"));
    machine.Write("C:\\Plugins\\Same.tnp", plugin_text("2.0"));
    machine.Write("C:\\Plugins\\Broken.tnp", "not a plugin");
    machine.Write("C:\\Wizards\\Setup.tnw", wizard_text("3.1"));
  }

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
