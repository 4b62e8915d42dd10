// tnpStart: the launcher. No window of its own: it checks the installation and starts tnpExec
// with its arguments.
#include "common/tnpLocalizer.h"
#include "common/tnpTools.h"
#include "startup/tnpStartChecks.h"
#include "startup/tnpStart_Strings.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
  LocalizerInit();
  QApplication app(argc, argv);
  // Off the taskbar: the launcher's boxes are its only windows.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationDisplayName(QString::fromStdString(tnpTranslateAppNameString(tnpStartStr(ssAppTitle))));
  tnSetAppTitle(tnpStartStr(ssAppTitle));
  std::vector<std::string> arguments(argv + 1, argv + argc);
  TLauncher launcher;
  launcher.Run(arguments);
  return 0;
}
