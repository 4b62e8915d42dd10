// Starts a program or document of the suite by its start kind, resolved by the settings
// library's IExecuter.
#pragma once

#include "platform/com/com.h"
#include "typelib/tnpSettings.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>

enum TTNXExecuterType : std::uint8_t {
  xexecNoTarnixApp,
  xexecDefaultUI,
  xexecDefaultUI_UsingStart,
  xexecWizards,
  xexecWizards_UsingStart,
  xexecInfoAbout,
  xexecInfoTeam,
  xexecInfoItem,
  xexecInfoLogfile,
  xexecInfoTips,
  xexecInfoStats,
  xexecDoLogoff,
  xexecDoRestart,
  xexecConfig,
  xexecConfigFavorites,
  xexecConfigPrograms,
  xexecConfigAutoUpdate,
  xexecLinkPartnersite,
  xexecHelpMain,
  xexecReadmeTxt,
  xexecLicenseTxt,
  xexecTipsAndTricks,
  xexecAutoUpdate,
  xexecAutoUpdate_UsingStart,
  xexecWelcome,
  xexecWelcome_UsingStart,
  xexecLinkPartnersiteSubscribe,
  xexecTipsAndTricksUpdate,
  xexecWebHomepage,
  xexecWebSupport,
  xexecWebForum,
  xexecBartPEEnabler
};
inline constexpr int kTNXExecuterTypeCount = 32;

// The settings library's ExecuteEnum value of a start kind, and back (none for a value that no
// start kind maps onto).
[[nodiscard]] tnpSettings::ExecuteEnum TNXExecuterTypeToExecuteEnum(TTNXExecuterType type);
[[nodiscard]] std::optional<TTNXExecuterType> TNXExecuteEnumToExecuterType(std::int32_t value);

class TTNXExecuter : public QObject {
  Q_OBJECT

 public:
  // Creates the settings library's Executer; a failure propagates.
  explicit TTNXExecuter(QObject* parent = nullptr);
  TTNXExecuter(platform::com::ComPtr<tnpSettings::IExecuter> executer, QObject* parent = nullptr);

  [[nodiscard]] TTNXExecuterType ExecuteType() const { return execute_type_; }
  void SetTNXExecute(TTNXExecuterType type);
  void SetExecuteType(TTNXExecuterType type) { SetTNXExecute(type); }
  [[nodiscard]] const std::string& Param() const { return param_; }
  void SetParam(const std::string& param);
  [[nodiscard]] const std::string& CMDLine() const { return cmd_line_; }
  void SetCMDLine(std::string cmd_line) { cmd_line_ = std::move(cmd_line); }

  // Resolves the start kind afresh (unless it is xexecNoTarnixApp) and opens CMDLine with
  // Param; a failed start shows its error box.
  void Execute();

 private:
  platform::com::ComPtr<tnpSettings::IExecuter> executer_;
  TTNXExecuterType execute_type_ = xexecNoTarnixApp;
  std::string param_;
  std::string cmd_line_;
};
