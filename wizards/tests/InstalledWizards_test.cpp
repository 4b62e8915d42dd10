// The suite's own wizards: their files against the plugins they chain, and each one run through
// to its finish page in tnpWizards' window over the suite installed into a fresh machine, every
// object from the registered COM servers as in the installed program.
#include "wizards/WizardWindow.h"

#include "common/CommaText.h"
#include "common/tnpTools.h"
#include "platform/install.h"
#include "platform/machine.h"
#include "platform/registry/registry.h"
#include "testsupport/suite_machine.h"
#include "platform/ui/localizer.h"
#include "platform/ui/script.h"
#include "runtime/Tnx3Dlg.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::com::Variant;

QApplication& App() {
  static int argc = 1;
  static char name[] = "wizards_installed_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);  // kept to the end, after Qt's own globals
  return *app;
}

const fs::path kWizards = fs::path(TNP_SOURCE_DIR) / "wizards" / "install" / "wizards";
const fs::path kPlugins = fs::path(TNP_SOURCE_DIR) / "ui" / "install" / "plugins";

// The header keys of an item file, as far as these tests need them.
std::map<std::string, std::string> HeaderKeys(const fs::path& file) {
  std::map<std::string, std::string> keys;
  const std::string text = testsupport::TempMachine::read(file);
  static const std::regex line("^\"([A-Z0-9 ]+)\"=\"(.*)\"\r?$");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string l = text.substr(start, end - start);
    if (l.empty() || l == "\r") break;
    std::smatch m;
    if (std::regex_match(l, m, line)) keys.emplace(m[1], m[2]);
    start = end + 1;
  }
  return keys;
}

std::vector<fs::path> OurWizards() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(kWizards)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Every wizard chains plugins of the suite, and its OS string is what all of its plugins fit
// (an empty plugin string fits every Windows).
TEST(OurWizardFiles, ChainTheSuitesPluginsAndCarryTheirCommonOSString) {
  const auto files = OurWizards();
  ASSERT_GE(files.size(), 5u);
  std::set<std::string> names;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    EXPECT_EQ(file.extension(), ".tnw");
    auto keys = HeaderKeys(file);
    EXPECT_EQ(keys["FILE"], "Velmora Systems Tarnix Wizard 4.0");
    EXPECT_TRUE(names.insert(keys["NAME"]).second) << "two wizards named " << keys["NAME"];
    EXPECT_FALSE(keys["UIPATH"].empty());
    EXPECT_FALSE(keys["WELCOME 1"].empty());
    std::string common = "1111111";
    int steps = 0;
    for (int n = 1; keys.count("PLUGIN " + std::to_string(n)); ++n) {
      const fs::path plugin = kPlugins / keys["PLUGIN " + std::to_string(n)];
      ASSERT_TRUE(fs::exists(plugin)) << plugin;
      const std::string os = HeaderKeys(plugin)["OSVERSION"];
      for (std::size_t i = 0; i < os.size() && i < common.size(); ++i)
        if (os[i] != '1') common[i] = '0';
      ++steps;
    }
    EXPECT_GE(steps, 3);
    EXPECT_EQ(keys["OSVERSION"], common);
  }
}

class InstalledWizardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    platform::ui::Localizer::instance().reset();
    const auto report = machine.InstallSuite();
    ASSERT_FALSE(report.com_servers.empty());
    platform::ui::set_script({});
    platform::ui::clear_shown();
  }
  void TearDown() override {
    platform::ui::clear_script();
  }

  std::unique_ptr<TWizardWindow> Window() {
    auto objects = TWizardWindowObjects::Create();
    // The tip window belongs to tnpInfo, which these tests do not need.
    objects.GlobalOptions->set_DisplayTipOfDay(false);
    auto w = std::make_unique<TWizardWindow>(std::move(objects));
    w->show();
    QCoreApplication::processEvents();
    return w;
  }

  std::vector<std::string> Shown() const {
    std::vector<std::string> s;
    for (const auto& i : platform::ui::shown()) s.push_back(i.kind + ": " + i.text);
    return s;
  }

  // The test program stands for tnpWizards in the installation's bin folder.
  testsupport::SuiteMachine machine;
};

TEST_F(InstalledWizardsTest, EachWizardRunsThroughToItsFinishPage) {
  auto w = Window();
  const std::string folder = "C:\\Program Files\\Tarnix Pro\\wizards\\";
  const auto files = OurWizards();
  ASSERT_EQ(w->MenuFiles().size(), files.size());
  EXPECT_NE(w->LabelText("panWelcome_sta2").find("contains " + std::to_string(files.size()) + " wizards"), std::string::npos)
      << w->LabelText("panWelcome_sta2");
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    auto keys = HeaderKeys(file);
    std::vector<std::string> captions = tnpCommaTextToParts(tnpPathToCommaText(keys["UIPATH"] + "\\" + keys["NAME"]));
    ASSERT_TRUE(w->ChooseWizard(captions));
    EXPECT_EQ(w->WizardFile(), folder + file.filename().string());
    ASSERT_EQ(w->CurrentPage(), TWizardWindow::pgStart);
    EXPECT_FALSE(w->LabelText("panStart_staWelcome").empty());
    for (int step = 1; step <= w->StepCount(); ++step) {
      w->NextButton()->click();
      ASSERT_EQ(w->CurrentStep(), step);
      const std::string plugin = keys["PLUGIN " + std::to_string(step)];
      EXPECT_EQ(w->Plugin()->FileName(), "C:\\Program Files\\Tarnix Pro\\plugins\\" + plugin);
      EXPECT_FALSE(w->Plugin()->Error()) << plugin;
      EXPECT_FALSE(w->Plugin()->Disabled()) << plugin << " does not fit the machine";
      EXPECT_TRUE(w->Panel()->ItemsVisible()) << plugin;
    }
    w->NextButton()->click();
    EXPECT_EQ(w->CurrentPage(), TWizardWindow::pgEnd);
    EXPECT_EQ(w->windowTitle().toStdString(), "Finished - " + keys["NAME"]);
    // Next on the end page starts over.
    w->NextButton()->click();
    EXPECT_EQ(w->CurrentPage(), TWizardWindow::pgWelcome);
  }
  EXPECT_TRUE(Shown().empty()) << Shown().front();
  w->close();
}

// A change made in a step of an installed wizard reaches the machine's registry file.
TEST_F(InstalledWizardsTest, TheExplorerWizardChangesTheMachine) {
  auto w = Window();
  ASSERT_TRUE(w->ChooseWizard({"Explorer", "Explorer for power users"}));
  w->NextButton()->click();
  w->Panel()->SetData(1, Variant::from_bool(true));
  w->NextButton()->click();
  w->Panel()->SetData(1, Variant::from_bool(true));
  w->NextButton()->click();
  const std::string userReg = testsupport::TempMachine::read(machine.root() / "user.reg");
  const auto key = userReg.find("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Advanced]");
  ASSERT_NE(key, std::string::npos) << userReg;
  EXPECT_NE(userReg.find("\"Hidden\"=dword:00000001", key), std::string::npos) << userReg;
  EXPECT_NE(userReg.find("\"HideFileExt\"=dword:00000000", key), std::string::npos) << userReg;
  EXPECT_TRUE(Shown().empty()) << Shown().front();
}

}  // namespace
