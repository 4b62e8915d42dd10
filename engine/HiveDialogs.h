// The two hive dialogs: "User Registry File Loading" offers the other users' profile hives or
// any file chosen by browsing; "Computer Registry File Loading" asks for a SOFTWARE and a SYSTEM
// hive file. The decisions live in plain methods, so tests drive them without painting.
#pragma once

#include "platform/com/com.h"
#include "typelib/tnpEngine.h"

#include <QDialog>

#include <optional>
#include <string>
#include <utility>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TPluginUnitRegLoadForm : public QDialog {
 public:
  TPluginUnitRegLoadForm();
  ~TPluginUnitRegLoadForm() override;

  void lstUsersClick();
  void btnOKClick();
  void btnBrowseClick();
  void btnHelpClick();
  // OK closes the dialog only when a file has been chosen.
  void accept() override;

  [[nodiscard]] std::string SID() const;
  [[nodiscard]] std::string Filename() const;
  [[nodiscard]] QListWidget* Users() const { return lstUsers_; }

 private:
  platform::com::ComPtr<tnpEngine::ILocalUserProfiles> profiles_;
  QListWidget* lstUsers_ = nullptr;
  QLabel* staSID_ = nullptr;
  QLabel* staFilename_ = nullptr;
};

class TPluginUnitRegLoadMachineForm : public QDialog {
 public:
  TPluginUnitRegLoadMachineForm();

  void btnBrowseSoftwareFileClick();
  void btnBrowseSystemFileClick();
  void btnOKClick();
  void btnHelpClick();
  // OK closes the dialog only when both edit boxes hold a text.
  void accept() override;

  [[nodiscard]] QLineEdit* SoftwareFile() const { return ediSoftwareFile_; }
  [[nodiscard]] QLineEdit* SystemFile() const { return ediSystemFile_; }

 private:
  void Browse(QLineEdit* Edit);

  QLineEdit* ediSoftwareFile_ = nullptr;
  QLineEdit* ediSystemFile_ = nullptr;
};

// Shows the dialog modally: the chosen file on OK, none on Cancel.
[[nodiscard]] std::optional<std::string> tnpRunUserHiveDialog();
// Shows the dialog modally: the SOFTWARE and SYSTEM files on OK, none on Cancel.
[[nodiscard]] std::optional<std::pair<std::string, std::string>> tnpRunMachineHiveDialog();
