// tnpExec: started by the launcher and by the suite's programs; see RunExec.
#include "common/tnpLocalizer.h"
#include "common/tnpTools.h"
#include "startup/ExecProgram.h"

#include <QApplication>

#include <exception>

int main(int argc, char** argv) {
  LocalizerInit();
  QApplication app(argc, argv);
  try {
    return RunExec(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    tnMBoxError(e.what());
    return 1;
  }
}
