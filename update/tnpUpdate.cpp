// tnpUpdate: the automatic updates of the suite.
#include <QApplication>
#include <memory>

#include "common/tnpTools.h"
#include "platform/locale.h"
#include "update/MainWindowU.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::load_machine_locale();
  std::unique_ptr<TfrmMain> window;
  try {
    window = std::make_unique<TfrmMain>();
  } catch (const std::exception& e) {
    tnMBoxError(e.what());
    return 1;
  }
  window->show();
  const int rc = app.exec();
  window.reset();
  return rc;
}
