#include "platform/ui/localizer.h"

#include "platform/text.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>

#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace platform::ui {

namespace {

std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

bool valid_code(std::string_view code) {
  if (code.empty() || code.size() > 32) return false;
  for (char c : code) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string unescape(std::string_view v, const std::string& where, int line) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\') {
      out += v[i];
      continue;
    }
    if (++i >= v.size()) throw std::runtime_error(where + ", line " + std::to_string(line) + ": a value ends in a lone backslash");
    switch (v[i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      default:
        throw std::runtime_error(where + ", line " + std::to_string(line) + ": unknown escape \"\\" +
                                 std::string(1, v[i]) + "\"");
    }
  }
  return out;
}

// Where a control keeps its caption: what the suite's forms call Caption.
enum class Prop { Caption, Hint };

const char* builtin_name(Prop p) { return p == Prop::Caption ? "tnpBuiltinCaption" : "tnpBuiltinHint"; }

QTabWidget* tab_owner(QWidget* page) {
  auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
  return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

bool get_prop(QObject* obj, bool is_form, Prop p, QString& out) {
  if (p == Prop::Hint) {
    if (auto* w = qobject_cast<QWidget*>(obj)) { out = w->toolTip(); return true; }
    if (auto* a = qobject_cast<QAction*>(obj)) { out = a->toolTip(); return true; }
    return false;
  }
  auto* w = qobject_cast<QWidget*>(obj);
  if (is_form && w) { out = w->windowTitle(); return true; }
  if (auto* b = qobject_cast<QAbstractButton*>(obj)) { out = b->text(); return true; }
  if (auto* l = qobject_cast<QLabel*>(obj)) { out = l->text(); return true; }
  if (auto* g = qobject_cast<QGroupBox*>(obj)) { out = g->title(); return true; }
  if (auto* m = qobject_cast<QMenu*>(obj)) { out = m->title(); return true; }
  if (auto* a = qobject_cast<QAction*>(obj)) { out = a->text(); return true; }
  if (w) {
    if (QTabWidget* tabs = tab_owner(w)) { out = tabs->tabText(tabs->indexOf(w)); return true; }
  }
  return false;
}

void set_prop(QObject* obj, bool is_form, Prop p, const QString& v) {
  if (p == Prop::Hint) {
    if (auto* w = qobject_cast<QWidget*>(obj)) w->setToolTip(v);
    else if (auto* a = qobject_cast<QAction*>(obj)) a->setToolTip(v);
    return;
  }
  auto* w = qobject_cast<QWidget*>(obj);
  if (is_form && w) w->setWindowTitle(v);
  else if (auto* b = qobject_cast<QAbstractButton*>(obj)) b->setText(v);
  else if (auto* l = qobject_cast<QLabel*>(obj)) l->setText(v);
  else if (auto* g = qobject_cast<QGroupBox*>(obj)) g->setTitle(v);
  else if (auto* m = qobject_cast<QMenu*>(obj)) m->setTitle(v);
  else if (auto* a = qobject_cast<QAction*>(obj)) a->setText(v);
  else if (w) {
    if (QTabWidget* tabs = tab_owner(w)) tabs->setTabText(tabs->indexOf(w), v);
  }
}

// Entries of a list-like control: combo box, list box, tab bar.
int item_count(QObject* obj) {
  if (auto* c = qobject_cast<QComboBox*>(obj)) return c->count();
  if (auto* l = qobject_cast<QListWidget*>(obj)) return l->count();
  if (auto* t = qobject_cast<QTabWidget*>(obj)) return t->count();
  return 0;
}
QString get_item(QObject* obj, int i) {
  if (auto* c = qobject_cast<QComboBox*>(obj)) return c->itemText(i);
  if (auto* l = qobject_cast<QListWidget*>(obj)) return l->item(i)->text();
  if (auto* t = qobject_cast<QTabWidget*>(obj)) return t->tabText(i);
  return {};
}
void set_item(QObject* obj, int i, const QString& v) {
  if (auto* c = qobject_cast<QComboBox*>(obj)) c->setItemText(i, v);
  else if (auto* l = qobject_cast<QListWidget*>(obj)) l->item(i)->setText(v);
  else if (auto* t = qobject_cast<QTabWidget*>(obj)) t->setTabText(i, v);
}

}  // namespace

LanguageTable parse_language_file(std::string_view bytes, const std::string& where) {
  const std::string text = decode_input(bytes);
  LanguageTable table;
  std::string section;
  bool in_section = false;
  int line_no = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    ++line_no;
    pos = end + 1;
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++pos;
    const std::string t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') {
      if (end == text.size()) break;
      continue;
    }
    if (t.front() == '[') {
      if (t.back() != ']' || t.size() < 3)
        throw std::runtime_error(where + ", line " + std::to_string(line_no) + ": a section name needs \"[\" and \"]\"");
      section = fold_case(trim(std::string_view(t).substr(1, t.size() - 2)));
      in_section = true;
      table[section];
    } else {
      const std::size_t eq = line.find('=');
      if (eq == std::string_view::npos)
        throw std::runtime_error(where + ", line " + std::to_string(line_no) + ": \"" + t + "\" is no name=text line");
      if (!in_section)
        throw std::runtime_error(where + ", line " + std::to_string(line_no) + ": an entry before the first section");
      const std::string key = fold_case(trim(line.substr(0, eq)));
      if (key.empty()) throw std::runtime_error(where + ", line " + std::to_string(line_no) + ": an entry without a name");
      std::string_view value = line.substr(eq + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      // Only a quoted value keeps trailing blanks, so an editor's stray blank does no harm.
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      table[section].emplace(key, unescape(value, where, line_no));
    }
    if (end == text.size()) break;
  }
  return table;
}

struct Localizer::Impl {
  std::recursive_mutex mutex;
  std::filesystem::path folder;
  std::map<std::string, std::filesystem::path> files;  // folded file name -> host file
  std::string code;
  std::map<std::string, LanguageTable> loaded;  // folded module -> its table in `code`
  struct Form {
    QPointer<QWidget> widget;
    std::string module;
  };
  std::vector<Form> forms;

  // The module's table in the language in force; empty for the built-in texts.
  const LanguageTable& table(std::string_view module) const {
    static const LanguageTable kNone;
    auto it = loaded.find(fold_case(module));
    return it == loaded.end() ? kNone : it->second;
  }

  // Reads every file of the folder whose extension is the code; the first failure is returned.
  std::string load_all() {
    loaded.clear();
    if (code.empty()) return {};
    const std::string ext = fold_case("." + code);
    std::string first_problem;
    for (const auto& [name, host] : files) {
      if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) continue;
      const std::string module = name.substr(0, name.size() - ext.size());
      try {
        std::ifstream in(host, std::ios::binary);
        if (!in) throw std::runtime_error(host.string() + ": the language file cannot be read");
        std::ostringstream bytes;
        bytes << in.rdbuf();
        loaded[module] = parse_language_file(bytes.str(), host.string());
      } catch (const std::exception& e) {
        if (first_problem.empty()) first_problem = e.what();
      }
    }
    return first_problem;
  }

  static const std::string* find(const LanguageTable& t, const std::string& section, const std::string& key) {
    auto s = t.find(fold_case(section));
    if (s == t.end()) return nullptr;
    auto k = s->second.find(fold_case(key));
    return k == s->second.end() ? nullptr : &k->second;
  }

  // A part of a form whose texts come from elsewhere (the plugin panel shows a plugin's texts)
  // carries the property "tnpKeepTexts"; nothing inside it is touched.
  static bool keeps_texts(const QObject* obj, const QObject* form) {
    for (; obj && obj != form; obj = obj->parent()) {
      if (obj->property("tnpKeepTexts").toBool()) return true;
    }
    return false;
  }

  void apply(QWidget* form, const LanguageTable& t) {
    const std::string section = form->objectName().toStdString();
    auto apply_one = [&](QObject* obj, bool is_form, const std::string& prefix) {
      for (Prop p : {Prop::Caption, Prop::Hint}) {
        QString current;
        if (!get_prop(obj, is_form, p, current)) continue;
        QVariant builtin = obj->property(builtin_name(p));
        if (!builtin.isValid()) {
          obj->setProperty(builtin_name(p), current);
          builtin = current;
        }
        const std::string* v = find(t, section, prefix + (p == Prop::Caption ? "Caption" : "Hint"));
        set_prop(obj, is_form, p, v ? QString::fromStdString(*v) : builtin.toString());
      }
      const int n = item_count(obj);
      for (int i = 0; i < n; ++i) {
        const QByteArray name = "tnpBuiltinItem" + QByteArray::number(i);
        QVariant builtin = obj->property(name.constData());
        if (!builtin.isValid()) {
          builtin = get_item(obj, i);
          obj->setProperty(name.constData(), builtin);
        }
        const std::string* v = find(t, section, prefix + "Items." + std::to_string(i));
        set_item(obj, i, v ? QString::fromStdString(*v) : builtin.toString());
      }
    };
    apply_one(form, true, "");
    for (QObject* child : form->findChildren<QObject*>()) {
      if (child->objectName().isEmpty() || keeps_texts(child, form)) continue;
      apply_one(child, false, child->objectName().toStdString() + ".");
    }
  }
};

namespace {

// Qt's own texts (message-box buttons, standard dialog texts) in the interface language, from the
// translations the system's Qt carries (Debian: qt6-translations-l10n). One translator at a time;
// English, or a language Qt has no file for, leaves Qt's built-in texts.
std::string& qt_language() {
  static std::string code;
  return code;
}

QTranslator*& qt_translator() {
  static QTranslator* translator = nullptr;
  return translator;
}

void install_qt_translations(const std::string& code) {
  if (!QCoreApplication::instance() || qt_language() == code) return;
  QTranslator*& translator = qt_translator();
  if (translator) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
    translator = nullptr;
  }
  qt_language() = code;
  if (code.empty()) return;
  auto* t = new QTranslator;
  const QString name = "qt_" + QString::fromStdString(ascii_lower(code)).replace('-', '_');
  if (t->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(t);
    translator = t;
  } else {
    delete t;
  }
}

}  // namespace

Localizer::Localizer() : impl_(std::make_unique<Impl>()) {}
Localizer::~Localizer() = default;

Localizer& Localizer::instance() {
  static Localizer localizer;
  return localizer;
}

void Localizer::set_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    throw std::runtime_error("The language folder " + folder.string() + " does not exist");
  std::lock_guard lock(impl_->mutex);
  impl_->folder = folder;
}

void Localizer::init() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->folder.empty()) throw std::runtime_error("No language folder is set");
  std::map<std::string, std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(impl_->folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    // The first of two names that differ only in case wins, as a Windows folder would have one.
    files.emplace(fold_case(it->path().filename().string()), it->path());
  }
  if (ec) throw std::runtime_error("The language folder " + impl_->folder.string() + " cannot be read: " + ec.message());
  impl_->files = std::move(files);
}

void Localizer::switch_to(std::string_view code) {
  if (!code.empty() && !valid_code(code))
    throw std::runtime_error("\"" + std::string(code) + "\" is no language code (letters, digits, \"-\" and \"_\" only)");
  std::lock_guard lock(impl_->mutex);
  impl_->code = std::string(code);
  const std::string problem = impl_->load_all();
  std::vector<Impl::Form> live;
  for (Impl::Form& f : impl_->forms) {
    if (!f.widget) continue;
    impl_->apply(f.widget, impl_->table(f.module));
    live.push_back(f);
  }
  impl_->forms = std::move(live);
  install_qt_translations(impl_->code);
  if (!problem.empty()) throw std::runtime_error(problem);
}

std::string Localizer::language() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->code;
}

std::string Localizer::text(std::string_view module, int id, std::string_view builtin) {
  std::lock_guard lock(impl_->mutex);
  if (const std::string* v = Impl::find(impl_->table(module), "Strings", std::to_string(id))) return *v;
  return std::string(builtin);
}

void Localizer::translate_form(QWidget* form, std::string_view module) {
  if (!form) return;
  std::lock_guard lock(impl_->mutex);
  bool known = false;
  for (const Impl::Form& f : impl_->forms) known = known || f.widget == form;
  if (!known) impl_->forms.push_back({form, std::string(module)});
  // A program switches its language before its application object exists; Qt's part follows
  // with the first form.
  install_qt_translations(impl_->code);
  impl_->apply(form, impl_->table(module));
}

void Localizer::reset() {
  std::lock_guard lock(impl_->mutex);
  install_qt_translations("");
  impl_->folder.clear();
  impl_->files.clear();
  impl_->code.clear();
  impl_->loaded.clear();
  impl_->forms.clear();
}

bool apply_qt_translations() {
  install_qt_translations(Localizer::instance().language());
  return qt_translator() != nullptr;
}

std::string load_res_string(const ResourceString& entry) {
  return Localizer::instance().text(entry.module, entry.id, entry.text);
}

}  // namespace platform::ui
