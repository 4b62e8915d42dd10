// Shows the main window on a machine of its own with the suite's plugins and saves pictures of
// the screen: the window with a plugin open, every menu open, the search and history dialogs and
// a file dialog, in English and in German (for a look under a real or virtual display; not run by
// CTest). Usage: ui_window_screenshot_test <folder for the pictures>
#include "common/NQMultiValueList.h"
#include "common/tnpTools.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/localizer.h"
#include "ui/SearchWindow.h"
#include "ui/VersionHistoryWindow.h"
#include "ui/tests/WindowFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <iostream>

namespace {

bool Shot(const QString& folder, const QString& name) {
  QTest::qWait(400);
  const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  const bool ok = screen.save(folder + "/" + name + ".png");
  std::cerr << (ok ? "saved " : "could not save ") << (folder + "/" + name + ".png").toStdString() << "\n";
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::cerr << "usage: " << argv[0] << " <folder>\n";
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  int rc = 0;
  {
    ui_test::WindowMachine m;
    // A plugin-history catalogue with one snapshot, and two hive files without an extension.
    const std::string sep(kMultiValueSeparator);
    m.machine.Write("C:\\Base\\cfg\\system.cfg",
                    "VersionHistoryCfg-File=cfg\\history.ini\r\nVersionHistoryCfg-PlugSection=Plugins\r\n");
    m.machine.Write("C:\\Base\\cfg\\history.ini", "[Plugins]\r\n1=First release" + sep + "cfg\\first.ini\r\n");
    m.machine.Write("C:\\Base\\cfg\\first.ini", "[Plugins]\r\n1=explorer-hidden-files.tnp" + sep + "0.9\r\n2=gone.tnp" +
                                                    sep + "1.0\r\n3=fonts-smoothing.tnp" + sep + "1.0\r\n");
    m.machine.Write("C:\\windows\\system32\\config\\SOFTWARE", "regf");
    m.machine.Write("C:\\windows\\system32\\config\\SYSTEM", "regf");
    m.machine.Write("C:\\windows\\system32\\config\\notes.txt", "x");
    setenv("TNP_PROGRAM_DIR", "C:\\Base\\bin", 1);
    tnpResetToolsState();
    m.globalOptions->texts["BasePath"] = "C:\\Base\\";
    m.globalOptions->texts["PluginDir"] = "C:\\Plugins\\";
    m.favorites->rows = {{"Show hidden files", "explorer-hidden-files.tnp"}, {"-", ""},
                         {"Registered owner", "registered-owner.tnp"}};
    m.programs->rows = {{"Notepad", "C:\\windows\\notepad.exe"}, {"-", ""}, {"Registry editor", "regedit.exe"}};
    m.machine.Write("C:\\lang\\tnpUI.DE", engine_test::TestMachine::read(TNP_SOURCE_DIR "/ui/install/lang/tnpUI.DE"));
    auto& localizer = platform::ui::Localizer::instance();
    localizer.set_folder(m.machine.Host("C:\\lang"));
    localizer.init();

    for (const char* language : {"", "DE"}) {
      const QString prefix = *language ? "de-" : "en-";
      localizer.switch_to(language);
      TMainWindow w(m.Objects());
      w.move(0, 0);
      w.resize(1000, 700);
      w.show();
      if (!QTest::qWaitFor([&] { return w.RootNode()->childCount() > 0; }, 5000)) std::cerr << "the tree stayed empty\n";
      if (!w.SelectPluginByUIPath("Explorer\\Files and folders\\Show hidden files")) rc = 1;
      w.Tree()->expandAll();
      QTest::qWait(200);
      if (!Shot(folder, prefix + "main")) rc = 1;
      for (QAction* title : w.menuBar()->actions()) {
        w.activateWindow();
        w.menuBar()->setActiveAction(title);
        QTest::qWait(100);
        if (!Shot(folder, prefix + "menu-" + title->menu()->objectName())) rc = 1;
        title->menu()->hide();
        w.menuBar()->setActiveAction(nullptr);
      }
      {
        TSearchWindow search(&w, [] { return platform::com::make_object<TPluginSearch>(); });
        search.move(60, 60);
        search.show();
        search.findChild<QLineEdit*>("ediQuery")->setText("hidden");
        search.btnStartClick();
        if (!Shot(folder, prefix + "search")) rc = 1;
      }
      {
        TVersionHistoryWindow::Factories f;
        f.GlobalOptions = [g = m.globalOptions] { return platform::com::ComPtr<tnpSettings::IGlobalOptions>(g); };
        f.Plugins = [] { return platform::com::make_object<TPlugins>(); };
        f.Plugin = [p = m.pluginOptions] { return platform::com::make_object<TPlugin>(p); };
        TVersionHistoryWindow history(&w, f);
        history.move(60, 60);
        history.show();
        history.btnStartClick();
        if (!Shot(folder, prefix + "history")) rc = 1;
      }
      {
        platform::ui::FileDialogRequest request;
        request.owner = &w;
        request.caption = "";
        request.filter = "*.*|*.*";
        request.initial_dir = "C:\\windows\\system32\\config\\software";
        platform::ui::MachineFileDialog dialog(request, platform::ui::FileDialogMode::Open);
        dialog.move(60, 60);
        dialog.show();
        if (!Shot(folder, prefix + "file-open")) rc = 1;
      }
      {
        platform::ui::FileDialogRequest request;
        request.owner = &w;
        request.filter = "Text File (*.txt)|*.TXT|All Files (*.*)|*.*";
        request.default_ext = "TXT";
        platform::ui::MachineFileDialog dialog(request, platform::ui::FileDialogMode::Save);
        dialog.move(60, 60);
        dialog.show();
        if (!Shot(folder, prefix + "file-save")) rc = 1;
      }
      w.hide();
    }
    localizer.switch_to("");
  }
  return rc;
}
