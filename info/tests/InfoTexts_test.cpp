// tnpInfo's German texts: the file covers every text, and a switch while a window lives (the
// engine switches the whole process when it is loaded) leaves the window's data alone.
#include "info/ItemInfoWindowUnit.h"
#include "info/StatisticsWindowUnit.h"
#include "info/TipWindowUnit.h"
#include "info/tests/InfoFixture.h"
#include "info/tnpInfo_Strings.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class InfoTextsTest : public info_test::InstalledSuite {
 protected:
  void TearDown() override {
    platform::ui::Localizer::instance().reset();
    InstalledSuite::TearDown();
  }
  static void German() {
    auto& localizer = platform::ui::Localizer::instance();
    localizer.set_folder(TNP_SOURCE_DIR "/info/install/lang");
    localizer.init();
    localizer.switch_to("DE");
  }
};

TEST_F(InfoTextsTest, TheGermanFileCoversEveryText) {
  const std::string bytes = testsupport::TempMachine::read(TNP_SOURCE_DIR "/info/install/lang/tnpInfo.DE");
  const platform::ui::LanguageTable table = platform::ui::parse_language_file(bytes, "tnpInfo.DE");
  const auto strings = table.find("strings");
  ASSERT_NE(strings, table.end());
  std::vector<int> ids = {isDidYouKnow, isTipNumber, isStatPluginsVersion, isStatWizardsVersion, isStatPluginFiles,
                          isStatPluginsInUI, isStatPluginItems, isStatPluginErrors, isStatPluginsOSVersion,
                          isStatPluginsVersionTag, isStatPluginsContactURL, isStatPluginsCritical,
                          isUnknownParameter, isWizardCodeNotAvailable, isTeamFileNotFound, isAboutFileMissing,
                          isCollecting, isStatistics, isStatWizardFiles, isStatWizardsLinked, isStatWizardErrors,
                          isStatWizardsVersionTag, isStatWizardsContactURL};
  for (int slot = 1; slot <= kTipSlots; ++slot)
    for (int line = 1; line <= 3; ++line)
      if (!tnpInfoTipLine(slot, line).empty()) ids.push_back(tnpInfoTipLineId(slot, line));
  for (int id : ids) EXPECT_TRUE(strings->second.count(std::to_string(id))) << id;
  EXPECT_EQ(strings->second.size(), ids.size());

  German();
  EXPECT_EQ(tnpInfoStr(isStatistics), "Statistik");
  EXPECT_EQ(tnpInfoStr(isUnknownParameter), "Leider verstehe ich den Befehlszeilenparameter nicht: ");
  EXPECT_EQ(tnpInfoTipLine(1, 1).rfind("Willkommen bei $appname2!", 0), 0u);
  TTipWindow tips(options);
  EXPECT_EQ(tips.windowTitle(), "Tipp des Tages - Tarnix Pro");
  EXPECT_EQ(tips.btnNextTip()->text(), "&Nächster Tipp >");
}

TEST_F(InfoTextsTest, ASwitchWhileTheWindowLivesKeepsItsData) {
  const std::string file = std::string(info_test::kBase) + "plugins\\explorer-file-extensions.tnp";
  options->ItemInfoPush(file);
  TItemInfoWindow w;
  w.FormActivate();
  const QString name = w.staName()->text();
  ASSERT_FALSE(name.isEmpty());
  German();
  EXPECT_EQ(w.windowTitle(), "Objekt-Information - Tarnix Pro");
  EXPECT_EQ(w.Pages()->tabText(0), " Allgemein ");
  EXPECT_EQ(w.btnClose()->text(), "&Schließen");
  EXPECT_EQ(w.staName()->text(), name);
  EXPECT_EQ(w.staFileName()->text().toStdString(), file);

  TStatisticsWindow s;
  s.FormActivate();
  EXPECT_EQ(s.RootNode()->text(0), "Statistik");
  EXPECT_EQ(s.RootNode()->child(0)->text(0), "Bibliothek");
  EXPECT_EQ(s.windowTitle(), "Statistik - Tarnix Pro");
}

}  // namespace
