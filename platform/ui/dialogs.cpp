#include "platform/ui/dialogs.h"

#include "platform/file.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/script.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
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
  if (headless()) {
    std::optional<std::string> picked = scripted_pick(kind, r.caption, r.owner);
    // The default extension goes on a name typed without one, as the dialog itself does it.
    if (picked && save && !r.default_ext.empty() && name_part(*picked).find('.') == std::string::npos)
      *picked += "." + r.default_ext;
    return picked;
  }
  MachineFileDialog dialog(r, save ? FileDialogMode::Save : FileDialogMode::Open);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Choice();
}

QString qt_text(const char* context, const char* text) { return QCoreApplication::translate(context, text); }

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
  } else if (auto* tree = qobject_cast<QTreeWidget*>(obj)) {
    // A row of a list view, found by its caption, is clicked as a user would.
    const auto rows = tree->findItems(v, Qt::MatchExactly, 0);
    if (rows.isEmpty()) return false;
    tree->setCurrentItem(rows.front());
    emit tree->itemClicked(rows.front(), 0);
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
  FileDialogRequest request;
  request.owner = r.owner;
  request.caption = r.caption;
  request.initial_dir = r.initial_dir;
  MachineFileDialog dialog(request, FileDialogMode::Folder);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Choice();
}

MachineFileDialog::MachineFileDialog(const FileDialogRequest& request, FileDialogMode mode)
    : QDialog(request.owner), request_(request), mode_(mode) {
  setObjectName("MachineFileDialog");
  setWindowTitle(!request.caption.empty() ? QString::fromStdString(request.caption)
                 : qt_text("QFileDialog", mode == FileDialogMode::Save     ? "Save As"
                                          : mode == FileDialogMode::Folder ? "Find Directory"
                                                                           : "Open"));
  drives_ = new QComboBox(this);
  drives_->setObjectName("cboDrive");
  for (const Drive& d : Machine::current().drives()) drives_->addItem(QString("%1:").arg(QChar(d.letter)));
  folder_edit_ = new QLineEdit(this);
  folder_edit_->setObjectName("ediFolder");
  auto* up = new QToolButton(this);
  up->setObjectName("btnUp");
  up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
  up->setToolTip(qt_text("QFileDialog", "Parent Directory"));
  list_ = new QListWidget(this);
  list_->setObjectName("lstFiles");
  name_ = new QLineEdit(this);
  name_->setObjectName("ediFileName");
  filter_ = new QComboBox(this);
  filter_->setObjectName("cboFilter");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
  buttons->button(QDialogButtonBox::Ok)->setText(
      qt_text("QFileDialog", mode == FileDialogMode::Save ? "&Save" : mode == FileDialogMode::Folder ? "&Choose" : "&Open"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");

  auto* grid = new QGridLayout(this);
  auto* look = new QLabel(qt_text("QFileDialog", "Look in:"), this);
  grid->addWidget(look, 0, 0);
  auto* top = new QHBoxLayout;
  top->addWidget(drives_);
  top->addWidget(folder_edit_, 1);
  top->addWidget(up);
  grid->addLayout(top, 0, 1);
  grid->addWidget(list_, 1, 0, 1, 2);
  auto* name_label = new QLabel(qt_text("QFileDialog", mode == FileDialogMode::Folder ? "Directory:" : "File &name:"), this);
  name_label->setBuddy(name_);
  grid->addWidget(name_label, 2, 0);
  grid->addWidget(name_, 2, 1);
  auto* type_label = new QLabel(qt_text("QFileDialog", "Files of type:"), this);
  grid->addWidget(type_label, 3, 0);
  grid->addWidget(filter_, 3, 1);
  grid->addWidget(buttons, 4, 0, 1, 2);
  resize(560, 400);

  // The suite's filter: description|masks|description|masks; masks separated by ";".
  std::vector<std::string> parts(1);
  for (char c : request.filter) {
    if (c == '|') parts.emplace_back();
    else parts.back() += c;
  }
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::vector<std::string> masks(1);
    for (char c : parts[i + 1]) {
      if (c == ';') masks.emplace_back();
      else masks.back() += c;
    }
    for (auto& m : masks) m = trim(m);
    filters_.push_back(masks);
    filter_->addItem(QString::fromStdString(trim(parts[i])));
  }
  if (filters_.empty()) {
    filters_.push_back({"*.*"});
    filter_->addItem(QStringLiteral("*.*"));
  }
  if (request.filter_index >= 1 && request.filter_index <= static_cast<int>(filters_.size()))
    filter_->setCurrentIndex(request.filter_index - 1);
  if (mode == FileDialogMode::Folder) {
    type_label->hide();
    filter_->hide();
  }

  // The first folder: the request's (a file path names its folder and the proposed name), else
  // the current folder; a folder that is gone gives its nearest existing parent, at last C:\.
  std::string dir = request.initial_dir;
  std::string name = request.file_name;
  if (name.find('\\') != std::string::npos) {
    if (dir.empty()) dir = folder_part(name);
    name = name_part(name);
  }
  if (dir.empty()) dir = current_directory();
  if (const auto full = full_path(dir); full && !folder_exists(*full) && path_exists(*full)) {
    if (name.empty() && mode != FileDialogMode::Folder) name = name_part(*full);
    dir = folder_part(*full);
  }
  bool placed = false;
  for (std::optional<std::string> d = full_path(dir); d && !placed;) {
    placed = SetFolder(*d);
    const std::string parent = folder_part(*d);
    if (placed || parent.empty() || parent.size() >= d->size() + (d->back() == '\\' ? 0 : 1)) break;
    d = full_path(parent);
  }
  if (!placed) SetFolder("C:\\");
  name_->setText(QString::fromStdString(name));

  connect(drives_, &QComboBox::activated, this, [this](int i) { SetFolder(drives_->itemText(i).toStdString() + "\\"); });
  connect(folder_edit_, &QLineEdit::returnPressed, this, [this] {
    if (!SetFolder(folder_edit_->text().toStdString())) folder_edit_->setText(QString::fromStdString(folder_));
  });
  connect(up, &QToolButton::clicked, this, [this] {
    if (folder_.size() > 3) SetFolder(folder_part(folder_.substr(0, folder_.size() - 1)));
  });
  connect(filter_, &QComboBox::currentIndexChanged, this, [this] { Fill(); });
  connect(list_, &QListWidget::currentTextChanged, this, [this](const QString& text) {
    if (!text.startsWith('[') && mode_ != FileDialogMode::Folder) name_->setText(text);
  });
  connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    const QString text = item->text();
    if (text.startsWith('[')) SetFolder(join_path(folder_, text.mid(1, text.size() - 2).toStdString()));
    else Confirm(text.toStdString());
  });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { Confirm(name_->text().toStdString()); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  name_->setFocus();
}

std::vector<std::string> MachineFileDialog::Masks() const {
  const int i = filter_->currentIndex();
  return i >= 0 && i < static_cast<int>(filters_.size()) ? filters_[i] : std::vector<std::string>{"*.*"};
}

bool MachineFileDialog::SetFolder(const std::string& windows_folder) {
  const std::optional<std::string> full = full_path(windows_folder);
  if (!full || !folder_exists(*full)) return false;
  // The folder as the disk spells it.
  folder_ = join_path(long_path_name(*full).value_or(*full), "");
  folder_edit_->setText(QString::fromStdString(folder_));
  const int drive = drives_->findText(QString::fromStdString(folder_.substr(0, 2)), Qt::MatchFixedString);
  drives_->setCurrentIndex(drive);
  Fill();
  return true;
}

void MachineFileDialog::Fill() {
  list_->clear();
  const auto found = find_files(folder_ + "*");
  if (!found) return;
  std::vector<std::string> folders, files;
  for (const FindData& f : *found) {
    if (f.name == "." || f.name == "..") continue;
    if ((f.attributes & kAttrHidden) && !request_.show_hidden) continue;
    if (f.attributes & kAttrDirectory) {
      folders.push_back("[" + f.name + "]");
    } else if (mode_ != FileDialogMode::Folder) {
      for (const std::string& m : Masks())
        if (!m.empty() && wildcard_match(m, f.name)) {
          files.push_back(f.name);
          break;
        }
    }
  }
  const QIcon folder_icon = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon file_icon = style()->standardIcon(QStyle::SP_FileIcon);
  for (const auto& f : folders) list_->addItem(new QListWidgetItem(folder_icon, QString::fromStdString(f)));
  for (const auto& f : files) list_->addItem(new QListWidgetItem(file_icon, QString::fromStdString(f)));
}

std::vector<std::string> MachineFileDialog::Entries() const {
  std::vector<std::string> out;
  for (int i = 0; i < list_->count(); ++i) out.push_back(list_->item(i)->text().toStdString());
  return out;
}

std::vector<std::string> MachineFileDialog::Drives() const {
  std::vector<std::string> out;
  for (int i = 0; i < drives_->count(); ++i) out.push_back(drives_->itemText(i).toStdString());
  return out;
}

bool MachineFileDialog::Confirm(const std::string& typed_text) {
  const std::string typed = trim(typed_text);
  if (typed.empty()) {
    if (mode_ != FileDialogMode::Folder) return false;
    choice_ = full_path(folder_);
    accept();
    return true;
  }
  if (typed.find_first_of("*?") != std::string::npos) {
    // A mask lists by that mask, as the Windows dialog does.
    filters_[std::max(0, filter_->currentIndex())] = {typed};
    Fill();
    return false;
  }
  const bool absolute = typed.size() >= 2 && (typed[1] == ':' || typed[0] == '\\');
  std::optional<std::string> full = full_path(absolute ? typed : join_path(folder_, typed));
  if (!full) {
    message_box({this, windowTitle().toStdString(), "\"" + typed + "\" is no valid file name.", BoxIcon::Error, BoxButtons::Ok});
    return false;
  }
  if (folder_exists(*full)) {
    SetFolder(*full);
    name_->clear();
    return false;
  }
  if (mode_ == FileDialogMode::Folder) {
    message_box({this, windowTitle().toStdString(),
                 qt_text("QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.")
                     .arg(QString::fromStdString(*full))
                     .toStdString(),
                 BoxIcon::Warning, BoxButtons::Ok});
    return false;
  }
  if (mode_ == FileDialogMode::Save) {
    if (!request_.default_ext.empty() && name_part(*full).find('.') == std::string::npos)
      *full += "." + request_.default_ext;
    if (!folder_exists(folder_part(*full))) {
      message_box({this, windowTitle().toStdString(),
                   qt_text("QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.")
                       .arg(QString::fromStdString(folder_part(*full)))
                       .toStdString(),
                   BoxIcon::Warning, BoxButtons::Ok});
      return false;
    }
    if (request_.overwrite_prompt && path_exists(*full) &&
        message_box({this, windowTitle().toStdString(),
                     qt_text("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                         .arg(QString::fromStdString(*full))
                         .toStdString(),
                     BoxIcon::Warning, BoxButtons::YesNo}) != BoxAnswer::Yes)
      return false;
  } else if (!path_exists(*full)) {
    message_box({this, windowTitle().toStdString(),
                 qt_text("QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.")
                     .arg(QString::fromStdString(*full))
                     .toStdString(),
                 BoxIcon::Warning, BoxButtons::Ok});
    return false;
  }
  // The names as the disk spells them; a new file keeps the name as typed.
  if (const auto on_disk = long_path_name(*full)) choice_ = *on_disk;
  else if (const auto folder = long_path_name(folder_part(*full))) choice_ = join_path(*folder, name_part(*full));
  else choice_ = *full;
  accept();
  return true;
}

int run_modal(QDialog& dialog) {
  if (headless()) return scripted_modal(dialog);
  return dialog.exec();
}

}  // namespace platform::ui
