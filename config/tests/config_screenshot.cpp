// Shows the options window of the machine that TNP_MACHINE names (the suite installed into it,
// TNP_PROGRAM_DIR its bin folder) and saves every page and both edit dialogs as pictures, for a
// look under a real or virtual display; not run by CTest.
// Usage: config_screenshot_test <folder> <language code or "">
#include "common/tnpLocalizer.h"
#include "config/AddEditFavoriteWindow.h"
#include "config/AddEditTool.h"
#include "config/OptionsWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: " << argv[0] << " <folder> <language code>\n";
    return 2;
  }
  tnpSettings::CoGlobalOptions::Create()->set_UILanguageCode(argv[2]);
  LocalizerInit();
  QApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString suffix = QString("-") + (argv[2][0] ? argv[2] : "EN");
  int rc = 0;
  {
    TOptionsWindow w(TOptionsWindowObjects::Create());
    w.show();
    QTest::qWait(200);
    for (int i = 0; i < kOptionsPageCount; ++i) {
      w.SelectPage(i);
      QTest::qWait(100);
      if (!w.grab().save(folder + QString("/page%1").arg(i, 2, 10, QChar('0')) + suffix + ".png")) rc = 1;
    }
    TAddEditTool tool(nullptr, &w);
    tool.SetToolName("Registry Editor");
    tool.SetToolEXE("C:\\windows\\regedit.exe");
    tool.show();
    QTest::qWait(200);
    if (!tool.grab().save(folder + "/dialog-tool" + suffix + ".png")) rc = 1;
    tool.hide();
    TAddEditFavoriteWindow favorite(nullptr, &w);
    favorite.SetFavName("Show hidden files");
    favorite.SetFavFile("explorer-hidden-files.tnp");
    favorite.show();
    QTest::qWait(200);
    if (!favorite.grab().save(folder + "/dialog-favorite" + suffix + ".png")) rc = 1;
    favorite.hide();
    w.hide();
  }
  return rc;
}
