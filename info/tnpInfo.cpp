// tnpInfo: the information program. Its one switch chooses the window it shows: about, team
// credits, statistics, tip of the day, item information or the logfile viewer. It speaks the
// user's language like the other programs: the engine, which item information and statistics
// load, would switch it for those windows only.
#include "common/tnpLocalizer.h"
#include "common/tnpTools.h"
#include "info/InfoDispatch.h"

#include <QApplication>

#include <exception>
#include <memory>

int main(int argc, char** argv) {
  LocalizerInit();
  QApplication app(argc, argv);
  QGuiApplication::setApplicationDisplayName(" ");
  if (argc < 2) return 0;
  platform::com::ComPtr<tnpSettings::IExecuter> executer;
  std::unique_ptr<QWidget> window;
  try {
    executer = tnpSettings::CoExecuter::Create();
    if (!executer) throw std::runtime_error("The Executer object cannot be created.");
    window = CreateInfoWindow(argv[1], *executer);
  } catch (const std::exception& e) {
    tnMBoxError(e.what());
    return 1;
  }
  if (!window) return 0;
  window->show();
  const int rc = app.exec();
  executer.reset();
  window.reset();
  return rc;
}
