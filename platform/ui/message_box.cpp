#include "platform/ui/message_box.h"

#include "platform/text.h"
#include "platform/ui/localizer.h"
#include "platform/ui/script.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace platform::ui {
namespace {

std::vector<BoxAnswer> buttons_of(BoxButtons b) {
  switch (b) {
    case BoxButtons::Ok: return {BoxAnswer::Ok};
    case BoxButtons::OkCancel: return {BoxAnswer::Ok, BoxAnswer::Cancel};
    case BoxButtons::YesNo: return {BoxAnswer::Yes, BoxAnswer::No};
    case BoxButtons::YesNoCancel: return {BoxAnswer::Yes, BoxAnswer::No, BoxAnswer::Cancel};
    case BoxButtons::AbortRetryIgnore: return {BoxAnswer::Abort, BoxAnswer::Retry, BoxAnswer::Ignore};
    case BoxButtons::RetryCancel: return {BoxAnswer::Retry, BoxAnswer::Cancel};
    case BoxButtons::OkAbortIgnore: return {BoxAnswer::Ok, BoxAnswer::Abort, BoxAnswer::Ignore};
  }
  return {BoxAnswer::Ok};
}

QMessageBox::StandardButton qt_button(BoxAnswer a) {
  switch (a) {
    case BoxAnswer::Ok: return QMessageBox::Ok;
    case BoxAnswer::Cancel: return QMessageBox::Cancel;
    case BoxAnswer::Yes: return QMessageBox::Yes;
    case BoxAnswer::No: return QMessageBox::No;
    case BoxAnswer::Abort: return QMessageBox::Abort;
    case BoxAnswer::Retry: return QMessageBox::Retry;
    case BoxAnswer::Ignore: return QMessageBox::Ignore;
    case BoxAnswer::Closed: break;
  }
  return QMessageBox::NoButton;
}

bool is_box_answer(const std::string& entry) {
  const std::string w = ascii_lower(entry);
  for (const char* a : {"ok", "cancel", "yes", "no", "abort", "retry", "ignore", "close"}) {
    if (w == a) return true;
  }
  return false;
}

BoxAnswer scripted_answer(const BoxRequest& request, std::string& logged) {
  const std::vector<BoxAnswer> offered = buttons_of(request.buttons);
  std::optional<std::string> entry = peek_entry();
  // A box with OK alone leaves an entry meant for a dialog or a window to them.
  if (entry && offered.size() == 1 && !is_box_answer(*entry)) entry.reset();
  if (entry) (void)next_entry();
  if (!entry) {
    // A box with OK alone can only be confirmed; any other is taken as closed.
    const BoxAnswer a = offered.size() == 1 ? offered.front() : BoxAnswer::Closed;
    logged = answer_name(a) + " (default)";
    return a;
  }
  const std::string word = ascii_lower(*entry);
  if (word == "close") {
    logged = "closed";
    return BoxAnswer::Closed;
  }
  for (BoxAnswer a : offered) {
    if (answer_name(a) == word) {
      logged = word;
      return a;
    }
  }
  logged = "closed (script error: \"" + *entry + "\" is not a button of this box)";
  return BoxAnswer::Closed;
}

}  // namespace

std::string answer_name(BoxAnswer answer) {
  switch (answer) {
    case BoxAnswer::Closed: return "closed";
    case BoxAnswer::Ok: return "ok";
    case BoxAnswer::Cancel: return "cancel";
    case BoxAnswer::Yes: return "yes";
    case BoxAnswer::No: return "no";
    case BoxAnswer::Abort: return "abort";
    case BoxAnswer::Retry: return "retry";
    case BoxAnswer::Ignore: return "ignore";
  }
  return "closed";
}

std::string box_kind(BoxIcon icon, BoxButtons buttons) {
  std::string kind = "box ";
  switch (icon) {
    case BoxIcon::None: kind += "plain"; break;
    case BoxIcon::Error: kind += "error"; break;
    case BoxIcon::Information: kind += "information"; break;
    case BoxIcon::Warning: kind += "warning"; break;
    case BoxIcon::Question: kind += "question"; break;
  }
  kind += ' ';
  bool first = true;
  for (BoxAnswer a : buttons_of(buttons)) {
    if (!first) kind += '-';
    kind += answer_name(a);
    first = false;
  }
  return kind;
}

QWidget* active_window() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  return QApplication::activeWindow();
}

BoxAnswer message_box(const BoxRequest& request) {
  if (headless()) {
    std::string logged;
    const BoxAnswer a = scripted_answer(request, logged);
    log_shown({box_kind(request.icon, request.buttons), request.caption, request.text, logged});
    // A console program has no windows: its boxes reach the user on stderr.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) && !std::getenv("TNP_UI_LOG")) {
      std::fprintf(stderr, "%s%s%s\n", request.caption.c_str(), request.caption.empty() ? "" : ": ",
                   request.text.c_str());
    }
    return a;
  }
  apply_qt_translations();  // the buttons in the interface language
  QMessageBox box(request.owner);
  switch (request.icon) {
    case BoxIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case BoxIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
    case BoxIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case BoxIcon::Question: box.setIcon(QMessageBox::Question); break;
  }
  box.setWindowTitle(QString::fromStdString(request.caption));
  box.setText(QString::fromStdString(request.text));
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(request.owner ? Qt::WindowModal : Qt::ApplicationModal);
  const std::vector<BoxAnswer> offered = buttons_of(request.buttons);
  QMessageBox::StandardButtons set;
  for (BoxAnswer a : offered) set |= qt_button(a);
  box.setStandardButtons(set);
  box.setDefaultButton(qt_button(offered.front()));
  const int result = box.exec();
  for (BoxAnswer a : offered) {
    if (result == qt_button(a)) {
      // Escape on a box without Cancel reports its escape button; that is a close, not a choice.
      if (box.clickedButton() == nullptr) return BoxAnswer::Closed;
      return a;
    }
  }
  return BoxAnswer::Closed;
}

}  // namespace platform::ui
