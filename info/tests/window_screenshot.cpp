// Saves every tnpInfo window as pictures, in English and German, over the suite installed into a
// machine of its own (for a look; not run by CTest).
// Usage: info_window_screenshot_test <folder>   pictures <folder>/<window>-<EN|DE>.png
#include "info/AboutWindowUnit.h"
#include "info/ItemInfoWindowUnit.h"
#include "info/StatisticsWindowUnit.h"
#include "info/TeamWindowUnit.h"
#include "info/TipWindowUnit.h"
#include "info/tests/InfoFixture.h"
#include "runtime/LogFileViewWindowUnit.h"

#include <QTabWidget>
#include <QTest>

#include <iostream>

namespace {

std::string g_folder;

class Shots : public info_test::InstalledSuite {
 protected:
  void Save(QWidget& w, const std::string& name, const std::string& language) {
    w.show();
    QTest::qWait(400);
    const QString file = QString::fromStdString(g_folder + "/" + name + "-" + language + ".png");
    EXPECT_TRUE(w.grab().save(file)) << file.toStdString();
    w.hide();
  }
  void All(const std::string& language) {
    options->ItemInfoPush(std::string(info_test::kBase) + "plugins\\desktop-wallpaper.tnp");
    {
      TItemInfoWindow w;
      w.show();
      QTest::qWait(400);
      for (int i = 0; i < w.Pages()->count(); ++i) {
        w.Pages()->setCurrentIndex(i);
        Save(w, "item" + std::to_string(i + 1), language);
      }
    }
    {
      TStatisticsWindow w;
      Save(w, "statistics", language);
    }
    options->set_TipOfDayNumber(2);
    {
      TTipWindow w;
      Save(w, "tips", language);
    }
    {
      TAboutWindow w;
      Save(w, "about", language);
    }
    {
      TTeamWindow w;
      w.show();
      QTest::qWait(3000);  // let the credits roll in
      Save(w, "team", language);
    }
    {
      TLogfileViewWindow w(TLogfileViewWindow::Variant::Info);
      Save(w, "logfile", language);
    }
  }
};

TEST_F(Shots, EveryWindow) {
  All("EN");
  auto& localizer = platform::ui::Localizer::instance();
  localizer.set_folder(TNP_SOURCE_DIR "/info/install/lang");
  localizer.init();
  localizer.switch_to("DE");
  All("DE");
  localizer.reset();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    std::cerr << "usage: " << argv[0] << " <folder>\n";
    return 2;
  }
  g_folder = argv[1];
  return RUN_ALL_TESTS();
}
