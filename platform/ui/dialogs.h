// File-open, file-save and folder dialogs, and the runner of the suite's own modal windows.
// Paths go in and come out as Windows paths; the host path a user picks is converted, and a file
// outside every drive of the machine is refused with an error box. Headless runs answer from the
// script (platform/ui/script.h).
#pragma once

#include <optional>
#include <string>

class QDialog;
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

// Runs the dialog modally and returns its result (QDialog::Accepted or QDialog::Rejected).
int run_modal(QDialog& dialog);

// "Plugin files (*.tnp)|*.tnp|All files (*.*)|*.*" in Qt's form ("Plugin files (*.tnp);;...").
[[nodiscard]] std::string qt_filter(const std::string& filter);

}  // namespace platform::ui
