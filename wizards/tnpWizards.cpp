// tnpWizards: the wizards program. It runs only with at least one argument; the suite passes
// "/DO_START".
#include "common/tnpLocalizer.h"
#include "common/tnpTools.h"
#include "wizards/WizardWindow.h"

#include <QApplication>

#include <exception>
#include <memory>

int main(int argc, char** argv) {
  LocalizerInit();
  QApplication app(argc, argv);
  if (argc < 2) return 0;
  std::unique_ptr<TWizardWindow> window;
  try {
    window = std::make_unique<TWizardWindow>(TWizardWindowObjects::Create());
  } catch (const std::exception& e) {
    tnMBoxError(e.what());
    return 1;
  }
  window->show();
  const int rc = app.exec();
  window.reset();
  return rc;
}
