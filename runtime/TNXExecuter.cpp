#include "runtime/TNXExecuter.h"

#include "common/tnpTools.h"

#include <array>

using namespace tnpSettings;

namespace {

// Indexed by TTNXExecuterType; the order is the start kinds' own, not the values'.
constexpr std::array<ExecuteEnum, kTNXExecuterTypeCount> kMap = {
    execUnknown,                   // xexecNoTarnixApp
    execDefaultUI,                 // xexecDefaultUI
    execDefaultUI_WithCheck,       // xexecDefaultUI_UsingStart
    execWizards,                   // xexecWizards
    execWizards_WithCheck,         // xexecWizards_UsingStart
    execInfoAbout,                 // xexecInfoAbout
    execInfoTeam,                  // xexecInfoTeam
    execInfoItem,                  // xexecInfoItem
    execInfoLogfileDefault,        // xexecInfoLogfile
    execInfoTips,                  // xexecInfoTips
    execInfoStats,                 // xexecInfoStats
    execDoLogoff,                  // xexecDoLogoff
    execDoRestart,                 // xexecDoRestart
    execConfig,                    // xexecConfig
    execConfigFavorites,           // xexecConfigFavorites
    execConfigPrograms,            // xexecConfigPrograms
    execConfigAutoUpdate,          // xexecConfigAutoUpdate
    execLinkPartnersite,           // xexecLinkPartnersite
    execHelpMain,                  // xexecHelpMain
    execReadmeTxt,                 // xexecReadmeTxt
    execLicenseTxt,                // xexecLicenseTxt
    execTipsAndTricks,             // xexecTipsAndTricks
    execAutoUpdate,                // xexecAutoUpdate
    execAutoUpdate_WithCheck,      // xexecAutoUpdate_UsingStart
    execWelcome,                   // xexecWelcome
    execWelcome_WithCheck,         // xexecWelcome_UsingStart
    execLinkPartnersiteSubscribe,  // xexecLinkPartnersiteSubscribe
    execTipsAndTricksUpdate,       // xexecTipsAndTricksUpdate
    execWebHomepage,               // xexecWebHomepage
    execWebSupport,                // xexecWebSupport
    execWebForum,                  // xexecWebForum
    execBartPEEnabler,             // xexecBartPEEnabler
};

}  // namespace

ExecuteEnum TNXExecuterTypeToExecuteEnum(TTNXExecuterType type) {
  return type < kMap.size() ? kMap[type] : execUnknown;
}

std::optional<TTNXExecuterType> TNXExecuteEnumToExecuterType(std::int32_t value) {
  for (std::size_t i = 0; i < kMap.size(); ++i)
    if (kMap[i] == value) return static_cast<TTNXExecuterType>(i);
  return std::nullopt;
}

TTNXExecuter::TTNXExecuter(QObject* parent) : TTNXExecuter(CoExecuter::Create(), parent) {}

TTNXExecuter::TTNXExecuter(platform::com::ComPtr<IExecuter> executer, QObject* parent)
    : QObject(parent), executer_(std::move(executer)) {
  setObjectName("TNXExecuter");
  if (!executer_) throw std::runtime_error("TTNXExecuter: no Executer object");
}

void TTNXExecuter::SetTNXExecute(TTNXExecuterType type) {
  executer_->set_ExecType(TNXExecuterTypeToExecuteEnum(type));
  execute_type_ = type;
  cmd_line_ = executer_->CommandLine();
  param_ = executer_->Parameter1();
}

void TTNXExecuter::SetParam(const std::string& param) {
  executer_->set_Parameter1(param);
  const std::int32_t kind = executer_->ExecType();
  const std::optional<TTNXExecuterType> type = TNXExecuteEnumToExecuterType(kind);
  if (kind == execUnknown || !type) {
    // No suite switch (or a value no start kind stands for): the text is a plain parameter.
    execute_type_ = xexecNoTarnixApp;
    param_ = param;
    return;
  }
  execute_type_ = *type;
  cmd_line_ = executer_->CommandLine();
  param_ = executer_->Parameter1();
}

void TTNXExecuter::Execute() {
  if (execute_type_ != xexecNoTarnixApp) SetTNXExecute(execute_type_);
  tnShellExecuteEx(cmd_line_, param_);
}
