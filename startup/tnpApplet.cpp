// tnpApplet: the control-panel library. One applet, "Tarnix Pro", whose only action is to start
// the launcher.
#include "common/tnpTools.h"
#include "platform/error.h"
#include "platform/process.h"
#include "platform/ui/message_box.h"
#include "startup/cpl.h"

#include <QWidget>

#include <cstring>
#include <string>

namespace {

constexpr const char* kAppletName = "Tarnix Pro";
constexpr const char* kAppletInfo = "Tarnix Pro";
constexpr const char* kLauncher = "tnpStart.exe";

// A double click in the control panel.
void AppletModuleActivate() {
  tnAllowAllToSetForegroundWindow();
  QWidget* owner = platform::ui::active_window();
  if (platform::shell_open(kLauncher)) return;
  const std::uint32_t code = platform::last_error();
  // The system text keeps its line break here.
  const std::string text = std::string(kLauncher) + ": " + platform::system_message(code) + "(rc: " +
                           std::to_string(code) + ")";
  const std::string caption = owner ? owner->windowTitle().toStdString() : std::string();
  platform::ui::message_box({owner, caption, text, platform::ui::BoxIcon::Error, platform::ui::BoxButtons::Ok});
}

void CopyText(char* target, std::size_t size, const char* text) {
  std::strncpy(target, text, size - 1);
  target[size - 1] = '\0';
}

}  // namespace

extern "C" __attribute__((visibility("default"))) CplLong CPlApplet(CplHwnd, unsigned msg, CplLParam, CplLParam lParam2) {
  switch (msg) {
    case CPL_INIT: return 1;
    case CPL_GETCOUNT: return 1;
    case CPL_INQUIRE: {
      auto* info = reinterpret_cast<CPLINFO*>(lParam2);
      if (!info) return 1;
      info->idIcon = 1;  // icon resource 1; name and description come with CPL_NEWINQUIRE
      info->idName = 0;
      info->idInfo = 0;
      info->lData = 0;
      return 0;
    }
    case CPL_NEWINQUIRE: {
      auto* info = reinterpret_cast<NEWCPLINFOA*>(lParam2);
      if (!info) return 1;
      std::memset(info, 0, sizeof *info);
      info->dwSize = sizeof *info;
      CopyText(info->szName, sizeof info->szName, kAppletName);
      CopyText(info->szInfo, sizeof info->szInfo, kAppletInfo);
      return 0;
    }
    case CPL_DBLCLK:
      AppletModuleActivate();
      return 0;
    default: return 0;
  }
}
