#include "startup/ExecProgram.h"

#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "platform/session.h"
#include "runtime/TNXExecuter.h"
#include "startup/FileLoader.h"
#include "startup/WelcomeWindowUnit.h"
#include "startup/tnpExec_Strings.h"
#include "typelib/tnpSettings.h"

#include <QApplication>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

void DoExitWindows(bool restart) {
  try {
    tnAquirePrivilege(sptShutdown);
    const auto r = platform::exit_windows(restart ? platform::ExitWindowsKind::Restart : platform::ExitWindowsKind::Logoff);
    // Windows' refusal is not reported; without Wine behind the machine the user learns where
    // the request went.
    if (!r.refused && !r.through_wine)
      NQ_MBInfo(NQ_InsertParams(tnpExecStr(esExitRecorded), {restart ? "restart" : "logoff", r.recorded.string()}));
  } catch (const std::exception& e) {
    tnMBoxError(e.what());
  }
}

int RunExec(const std::vector<std::string>& arguments) {
  auto options = tnpSettings::CoGlobalOptions::Create();
  TTNXExecuter executer;
  executer.SetParam(arguments.empty() ? std::string() : arguments.front());
  int rc = 0;
  if (arguments.empty()) {
    auto window = std::make_unique<TWelcomeWindow>();
    window->show();
    NQ_DebugOut("[tnTNX] Welcome window shown, process " + std::to_string(::getpid()) + " - ");
    rc = QApplication::exec();
  } else {
    switch (executer.ExecuteType()) {
      case xexecDefaultUI:
      case xexecWizards:
      case xexecAutoUpdate: executer.Execute(); break;
      case xexecDoLogoff:
      case xexecDoRestart:
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        DoExitWindows(executer.ExecuteType() == xexecDoRestart);
        break;
      default: {
        TFileLoader loader;
        loader.InstallItemFile(ItemPathFromArguments(arguments));
        break;
      }
    }
  }
  options.reset();
  return rc;
}
