// The message-box service: a modal box with an icon, a caption, a text and a set of buttons, as
// the Windows MessageBox shows it. Headless runs answer it from the script (platform/ui/script.h).
#pragma once

#include <string>

class QWidget;

namespace platform::ui {

enum class BoxIcon { None, Error, Information, Warning, Question };
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel, AbortRetryIgnore, RetryCancel, OkAbortIgnore };
// Closed: the box was closed without one of its buttons (Escape, the close button).
enum class BoxAnswer { Closed, Ok, Cancel, Yes, No, Abort, Retry, Ignore };

struct BoxRequest {
  QWidget* owner = nullptr;  // modal to this window; none for an application-modal box
  std::string caption;
  std::string text;
  BoxIcon icon = BoxIcon::None;
  BoxButtons buttons = BoxButtons::Ok;
};

// Shows the box and waits for the answer (or takes it from the script when headless; a
// console program without windows also writes the box to stderr).
BoxAnswer message_box(const BoxRequest& request);

// The window that is active in this process (the owner of the suite's boxes), or none.
[[nodiscard]] QWidget* active_window();

// "box error ok", "box question yes-no": the kind as the log writes it.
[[nodiscard]] std::string box_kind(BoxIcon icon, BoxButtons buttons);
[[nodiscard]] std::string answer_name(BoxAnswer answer);

}  // namespace platform::ui
