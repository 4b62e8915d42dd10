#include "platform/ui/dialogs.h"

#include "platform/path.h"
#include "platform/text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/script.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

#include <utility>
#include <vector>

namespace platform::ui {
namespace {

std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

bool looks_like_windows_path(std::string_view p) {
  return p.size() >= 2 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':';
}

// The Windows form of what the user picked; a host file outside every drive is refused.
std::optional<std::string> accept_pick(const std::string& picked, QWidget* owner) {
  if (looks_like_windows_path(picked)) {
    if (auto full = full_path(picked)) return full;
  } else if (auto windows = to_windows(std::filesystem::path(picked))) {
    return windows;
  }
  message_box({owner, "", "\"" + picked + "\" is not inside a drive of this machine, so the suite cannot use it.",
               BoxIcon::Error, BoxButtons::Ok});
  return std::nullopt;
}

QString host_dir(const std::string& windows_dir) {
  if (windows_dir.empty()) return {};
  if (auto host = to_host(windows_dir)) return QString::fromStdString(host->string());
  return {};
}

std::optional<std::string> scripted_pick(const std::string& kind, const std::string& caption, QWidget* owner) {
  const std::optional<std::string> entry = next_entry();
  if (!entry) {
    log_shown({kind, caption, "", "cancel (default)"});
    return std::nullopt;
  }
  const std::string word = ascii_lower(*entry);
  if (word == "cancel" || word == "close") {
    log_shown({kind, caption, "", "cancel"});
    return std::nullopt;
  }
  if (word.rfind("path ", 0) != 0) {
    log_shown({kind, caption, "", "cancel (script error: \"" + *entry + "\" is no path entry)"});
    return std::nullopt;
  }
  const std::string picked = trim(std::string_view(*entry).substr(5));
  log_shown({kind, caption, "", "path " + picked});
  return accept_pick(picked, owner);
}

std::optional<std::string> file_dialog(const FileDialogRequest& r, bool save) {
  const std::string kind = save ? "save-file" : "open-file";
  if (headless()) return scripted_pick(kind, r.caption, r.owner);
  QFileDialog dialog(r.owner, QString::fromStdString(r.caption));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!r.filter.empty()) {
    const QStringList filters = QString::fromStdString(qt_filter(r.filter)).split(QStringLiteral(";;"));
    dialog.setNameFilters(filters);
    if (r.filter_index >= 1 && r.filter_index <= filters.size()) dialog.selectNameFilter(filters[r.filter_index - 1]);
  }
  if (!r.default_ext.empty()) dialog.setDefaultSuffix(QString::fromStdString(r.default_ext));
  std::string dir = r.initial_dir;
  std::string name = r.file_name;
  if (name.find('\\') != std::string::npos) {
    if (dir.empty()) dir = folder_part(name);
    name = name_part(name);
  }
  if (const QString d = host_dir(dir); !d.isEmpty()) dialog.setDirectory(d);
  if (!name.empty()) dialog.selectFile(QString::fromStdString(name));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return accept_pick(dialog.selectedFiles().front().toStdString(), r.owner);
}

bool parse_bool(const std::string& v) {
  const std::string w = ascii_lower(v);
  return w == "1" || w == "true" || w == "yes" || w == "checked" || w == "on";
}

// Fills one control of a scripted modal window; false when the window has no such control.
bool set_control(QDialog& dialog, const std::string& name, const std::string& value) {
  QObject* obj = dialog.findChild<QObject*>(QString::fromStdString(name));
  if (!obj) return false;
  const QString v = QString::fromStdString(value);
  if (auto* e = qobject_cast<QLineEdit*>(obj)) {
    e->setText(v);
  } else if (auto* t = qobject_cast<QPlainTextEdit*>(obj)) {
    t->setPlainText(v);
  } else if (auto* t2 = qobject_cast<QTextEdit*>(obj)) {
    t2->setPlainText(v);
  } else if (auto* b = qobject_cast<QAbstractButton*>(obj)) {
    b->setChecked(parse_bool(value));
  } else if (auto* c = qobject_cast<QComboBox*>(obj)) {
    const int i = c->findText(v);
    if (i >= 0) c->setCurrentIndex(i);
    else if (c->isEditable()) c->setEditText(v);
    else return false;
  } else if (auto* l = qobject_cast<QListWidget*>(obj)) {
    const auto items = l->findItems(v, Qt::MatchExactly);
    if (items.isEmpty()) return false;
    l->setCurrentItem(items.front());
  } else if (auto* s = qobject_cast<QSpinBox*>(obj)) {
    s->setValue(v.toInt());
  } else if (auto* lab = qobject_cast<QLabel*>(obj)) {
    lab->setText(v);
  } else {
    return false;
  }
  return true;
}

int scripted_modal(QDialog& dialog) {
  bool finished = false;
  const auto connection = QObject::connect(&dialog, &QDialog::finished, [&finished](int) { finished = true; });
  dialog.setResult(QDialog::Rejected);
  dialog.show();
  std::vector<std::string> taken;
  std::string problem;
  while (!finished) {
    const std::optional<std::string> entry = next_entry();
    if (!entry) {
      taken.push_back("reject (default)");
      dialog.reject();
      break;
    }
    taken.push_back(*entry);
    const std::string word = ascii_lower(entry->substr(0, entry->find(' ')));
    const std::string rest = entry->find(' ') == std::string::npos ? "" : trim(entry->substr(entry->find(' ') + 1));
    if (word == "accept") {
      dialog.accept();  // a window that refuses its input stays open for further entries
    } else if (word == "reject" || word == "cancel") {
      dialog.reject();
    } else if (word == "set") {
      const std::size_t sp = rest.find(' ');
      const std::string name = rest.substr(0, sp);
      const std::string value = sp == std::string::npos ? "" : rest.substr(sp + 1);
      if (!set_control(dialog, name, value)) problem = "no control \"" + name + "\" takes \"" + value + "\"";
    } else if (word == "click") {
      auto* button = dialog.findChild<QAbstractButton*>(QString::fromStdString(rest));
      if (button) button->click();
      else problem = "no button \"" + rest + "\"";
    } else {
      problem = "\"" + *entry + "\" is no entry for a modal window";
    }
    if (!problem.empty()) {
      taken.back() += " (script error: " + problem + ")";
      dialog.reject();
      break;
    }
  }
  QObject::disconnect(connection);
  dialog.hide();
  std::string answer;
  for (const std::string& t : taken) answer += (answer.empty() ? "" : "; ") + t;
  log_shown({"modal " + dialog.objectName().toStdString(), dialog.windowTitle().toStdString(), "", answer});
  return dialog.result();
}

}  // namespace

std::string qt_filter(const std::string& filter) {
  std::vector<std::string> parts(1);
  for (char c : filter) {
    if (c == '|') parts.emplace_back();
    else parts.back() += c;
  }
  std::string out;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string description = trim(parts[i]);
    // A description that already shows its patterns in parentheses keeps only the words.
    if (!description.empty() && description.back() == ')') {
      const std::size_t open = description.rfind('(');
      if (open != std::string::npos) description = trim(description.substr(0, open));
    }
    std::string patterns;
    for (char c : parts[i + 1]) patterns += c == ';' ? ' ' : c;
    if (!out.empty()) out += ";;";
    out += description + " (" + trim(patterns) + ")";
  }
  return out;
}

std::optional<std::string> open_file_dialog(const FileDialogRequest& request) { return file_dialog(request, false); }
std::optional<std::string> save_file_dialog(const FileDialogRequest& request) { return file_dialog(request, true); }

std::optional<std::string> folder_dialog(const FolderDialogRequest& r) {
  if (headless()) return scripted_pick("folder", r.caption, r.owner);
  const QString picked = QFileDialog::getExistingDirectory(r.owner, QString::fromStdString(r.caption),
                                                           host_dir(r.initial_dir));
  if (picked.isEmpty()) return std::nullopt;
  return accept_pick(picked.toStdString(), r.owner);
}

int run_modal(QDialog& dialog) {
  if (headless()) return scripted_modal(dialog);
  return dialog.exec();
}

}  // namespace platform::ui
