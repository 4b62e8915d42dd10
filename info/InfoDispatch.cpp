#include "info/InfoDispatch.h"

#include "info/AboutWindowUnit.h"
#include "info/ItemInfoWindowUnit.h"
#include "info/StatisticsWindowUnit.h"
#include "info/TeamWindowUnit.h"
#include "info/TipWindowUnit.h"
#include "info/tnpInfo_Strings.h"
#include "platform/ui/message_box.h"
#include "runtime/LogFileViewWindowUnit.h"

std::unique_ptr<QWidget> CreateInfoWindow(const std::string& argument, tnpSettings::IExecuter& executer) {
  executer.set_Parameter1(argument);
  switch (executer.ExecType()) {
    case tnpSettings::execInfoAbout: return std::make_unique<TAboutWindow>();
    case tnpSettings::execInfoTeam: return std::make_unique<TTeamWindow>();
    case tnpSettings::execInfoStats: return std::make_unique<TStatisticsWindow>();
    case tnpSettings::execInfoTips: return std::make_unique<TTipWindow>();
    case tnpSettings::execInfoItem: return std::make_unique<TItemInfoWindow>();
    case tnpSettings::execInfoLogfileDefault:
      return std::make_unique<TLogfileViewWindow>(TLogfileViewWindow::Variant::Info);
    default: break;
  }
  platform::ui::message_box({nullptr, "", tnpInfoStr(isUnknownParameter) + argument, platform::ui::BoxIcon::None,
                             platform::ui::BoxButtons::Ok});
  return nullptr;
}
