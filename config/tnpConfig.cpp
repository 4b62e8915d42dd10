// tnpConfig: the configuration program. The suite starts it with "/DO_START", or with
// "/CONFIG_FAVORITES", "/CONFIG_PROGRAMS" or "/CONFIG_AUTOUPDATE" for the page to open first.
#include "common/tnpLocalizer.h"
#include "common/tnpTools.h"
#include "config/OptionsWindow.h"

#include <QApplication>

#include <exception>
#include <memory>

int main(int argc, char** argv) {
  LocalizerInit();
  QApplication app(argc, argv);
  std::unique_ptr<TOptionsWindow> window;
  try {
    window = std::make_unique<TOptionsWindow>(TOptionsWindowObjects::Create(), argc > 1 ? argv[1] : "");
  } catch (const std::exception& e) {
    tnMBoxError(e.what());
    return 1;
  }
  window->show();
  const int rc = app.exec();
  window.reset();
  return rc;
}
