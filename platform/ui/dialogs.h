// File-open, file-save and folder dialogs, and the runner of the suite's own modal windows.
// Paths go in and come out as Windows paths: the dialogs show the machine's drives and folders
// only. A headless run answers from the script (platform/ui/script.h), where a host path is
// converted and a file outside every drive of the machine is refused with an error box.
#pragma once

#include <QDialog>

#include <optional>
#include <vector>
#include <string>

class QComboBox;
class QLineEdit;
class QListWidget;
class QWidget;

namespace platform::ui {

struct FileDialogRequest {
  QWidget* owner = nullptr;
  std::string caption;
  // As the suite writes filters: "Plugin files (*.tnp)|*.tnp|All files (*.*)|*.*".
  std::string filter;
  int filter_index = 1;       // 1-based
  std::string initial_dir;    // Windows path; empty for the current folder
  std::string file_name;      // Windows path or plain name proposed to the user
  std::string default_ext;    // added to a name typed without one ("tnp", no dot)
  bool overwrite_prompt = false;  // save: ask before replacing a file
  bool show_hidden = false;       // list files with the hidden attribute too
};

struct FolderDialogRequest {
  QWidget* owner = nullptr;
  std::string caption;
  std::string initial_dir;    // Windows path
};

// The chosen file or folder as a Windows path; none when the user cancelled or the choice was
// refused (the refusal has been shown).
[[nodiscard]] std::optional<std::string> open_file_dialog(const FileDialogRequest& request);
[[nodiscard]] std::optional<std::string> save_file_dialog(const FileDialogRequest& request);
[[nodiscard]] std::optional<std::string> folder_dialog(const FolderDialogRequest& request);

enum class FileDialogMode { Open, Save, Folder };

// The file and folder dialog of the machine: its drives only and Windows paths only, so a user
// never sees or picks a host path. It opens in the request's folder, else in the Windows current
// folder (C:\ when the process works outside the drives). Filters follow the Windows wildcard
// rules ("*.*" is every file, names without a dot too). The services above show it.
class MachineFileDialog : public QDialog {
 public:
  MachineFileDialog(const FileDialogRequest& request, FileDialogMode mode);

  [[nodiscard]] const std::string& Folder() const { return folder_; }  // "C:\windows\"
  // The listed entries in order: folders as "[name]", then files.
  [[nodiscard]] std::vector<std::string> Entries() const;
  [[nodiscard]] std::vector<std::string> Drives() const;  // "C:"
  bool SetFolder(const std::string& windows_folder);
  // What the user typed and confirmed: a name, a path, a folder to enter or a mask to list by.
  // True when the dialog accepted a choice.
  bool Confirm(const std::string& typed);
  [[nodiscard]] const std::optional<std::string>& Choice() const { return choice_; }

 private:
  void Fill();
  [[nodiscard]] std::vector<std::string> Masks() const;

  FileDialogRequest request_;
  FileDialogMode mode_;
  std::string folder_;
  std::vector<std::vector<std::string>> filters_;  // the masks of each filter
  std::optional<std::string> choice_;
  QComboBox* drives_ = nullptr;
  QLineEdit* folder_edit_ = nullptr;
  QListWidget* list_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* filter_ = nullptr;
};

// Runs the dialog modally and returns its result (QDialog::Accepted or QDialog::Rejected).
int run_modal(QDialog& dialog);

// "Plugin files (*.tnp)|*.tnp|All files (*.*)|*.*" in Qt's form ("Plugin files (*.tnp);;...").
[[nodiscard]] std::string qt_filter(const std::string& filter);

}  // namespace platform::ui
