// Shows the main window on a machine of its own with the suite's plugins, opens one plugin and
// saves the window as a picture (for a look under a real or virtual display; not run by CTest).
// Usage: ui_window_screenshot_test <picture.png> [UI path of the plugin to open]
#include "ui/tests/WindowFixture.h"

#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <QTreeWidget>

#include <iostream>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::cerr << "usage: " << argv[0] << " <picture.png> [UI path]\n";
    return 2;
  }
  int rc = 0;
  {
    ui_test::WindowMachine m;
    TMainWindow w(m.Objects());
    w.resize(860, 600);
    w.show();
    if (!QTest::qWaitFor([&] { return w.RootNode()->childCount() > 0; }, 5000))
      std::cerr << "the plugin tree stayed empty\n";
    const std::string path = argc > 2 ? argv[2] : "Desktop\\Fonts\\Font smoothing";
    if (!w.SelectPluginByUIPath(path)) {
      std::cerr << "no plugin at " << path << "\n";
      rc = 1;
    }
    w.Tree()->expandAll();
    if (w.SelectedNode()) w.Tree()->scrollToItem(w.SelectedNode());
    QTest::qWait(300);
    if (!w.grab().save(QString::fromLocal8Bit(argv[1]))) rc = 1;
    w.hide();
  }
  return rc;
}
