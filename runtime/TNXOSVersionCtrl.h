// Binds seven check boxes of a form to the seven-character OS string.
#pragma once

#include "common/TarnixOSVersion.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <string>

class QCheckBox;

class TTNXOSVersionCtrl : public QObject {
  Q_OBJECT

 public:
  // Asks the machine for its Windows version; throws where TTarnixOSVersion does.
  explicit TTNXOSVersionCtrl(QObject* parent = nullptr);
  TTNXOSVersionCtrl(const TWindowsVersionInfo& version, QObject* parent = nullptr);

  // Box n stands for position n of the OS string (1 Windows 95 ... 7 Server 2003).
  QPointer<QCheckBox> CB_1_Win95, CB_2_WinNT, CB_3_Win98, CB_4_Win2K, CB_5_WinME, CB_6_WinXP, CB_7_Win2003;

  // Empty while any box is unbound or none is checked.
  [[nodiscard]] std::string OSVersion();
  void SetOSVersion(const std::string& text);

 private:
  [[nodiscard]] std::array<QCheckBox*, 7> Boxes() const;
  TTarnixOSVersion os_;
};
