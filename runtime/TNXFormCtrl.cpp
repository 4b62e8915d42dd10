#include "runtime/TNXFormCtrl.h"

#include "common/tnpTools.h"
#include "platform/debug.h"
#include "platform/registry/registry.h"

#include <QEvent>
#include <QGuiApplication>

#include <charconv>

namespace {

std::optional<int> read_integer(const platform::RegKey& key, const std::string& name) {
  platform::RegValue value;
  if (platform::reg_query_value(key, name, value) != platform::kErrorSuccess) return std::nullopt;
  if (value.type == platform::kRegDword) {
    if (auto d = value.as_dword()) return static_cast<int>(*d);
    return std::nullopt;
  }
  const std::string text = value.as_string();
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  int n = 0;
  auto [end, ec] = std::from_chars(first, last, n);
  if (ec != std::errc() || end != last || first == last) return std::nullopt;
  return n;
}

void write_integer(const platform::RegKey& key, const std::string& name, int n) {
  const platform::RegError rc = platform::reg_set_value(key, name, platform::RegValue::from_string(std::to_string(n)));
  if (rc != platform::kErrorSuccess)
    throw std::runtime_error("Window placement \"" + name + "\" cannot be written: " + tnGetErrorString(rc));
}

}  // namespace

TNXPlacementAction TNXPlacementFromStored(const TNXStoredPlacement& stored) {
  TNXPlacementAction action;
  const int mode = stored.mode.value_or(1);
  if (mode == 3) {
    action.maximize = true;
  } else if (mode == 1) {
    action.move = true;
    action.left = stored.left && *stored.left > 0 ? *stored.left : 10;
    action.top = stored.top && *stored.top > 0 ? *stored.top : 10;
    if (stored.height && *stored.height > 0) action.height = stored.height;
    if (stored.width && *stored.width > 0) action.width = stored.width;
  }
  return action;
}

TTNXFormCtrl::TTNXFormCtrl(QWidget* form) : QObject(form), form_(form) {
  platform::com::ComPtr<tnpSettings::IGlobalOptions> options;
  try {
    options = tnpSettings::CoGlobalOptions::Create();
  } catch (const std::exception& e) {
    platform::debug_output(std::string("TTNXFormCtrl: no GlobalOptions object: ") + e.what());
  }
  Init(std::move(options));
}

TTNXFormCtrl::TTNXFormCtrl(QWidget* form, platform::com::ComPtr<tnpSettings::IGlobalOptions> options)
    : QObject(form), form_(form) {
  Init(std::move(options));
}

void TTNXFormCtrl::Init(platform::com::ComPtr<tnpSettings::IGlobalOptions> options) {
  setObjectName("TNXFormCtrl");
  if (form_) form_->installEventFilter(this);
  options_ = std::move(options);
  if (!options_) return;
  try {
    window_locations_key_ = options_->RegistryBasePath() + "\\Window Locations";
  } catch (const std::exception& e) {
    platform::debug_output(std::string("TTNXFormCtrl: no registry base path: ") + e.what());
    options_.reset();
    window_locations_key_.clear();
  }
}

std::string TTNXFormCtrl::SectionKey() const {
  // Without an options object there is no key: placements are neither read nor written,
  // rather than landing at the root of HKEY_CURRENT_USER.
  if (window_locations_key_.empty() || window_locations_key_ == "\\Window Locations") return {};
  return window_locations_key_ + "\\" + tnpGetEXEName();
}

void TTNXFormCtrl::SetReconfigureFont(bool value) {
  reconfigure_font_ = value;
  if (!value || !form_) return;
  try {
    if (!options_) throw std::runtime_error("no options object");
    QFont font = form_->font();
    font.setFamily(QString::fromStdString(options_->DefaultUIFontName()));
    const int size = options_->DefaultUIFontSize();
    if (size > 0) font.setPointSize(size);
    form_->setFont(font);
  } catch (const std::exception&) {
    platform::debug_output("Using GlobalOptions objects in TNXFormCtrl failed!");
  }
}

void TTNXFormCtrl::SetShowInTaskbar(bool value) {
  if (form_ && form_->isWindow()) {
    // A tool window gets no taskbar button, as the Windows application window with
    // WS_EX_TOOLWINDOW.
    const bool tool = form_->windowFlags().testFlag(Qt::Tool);
    if (tool == value) {
      const bool visible = form_->isVisible();
      form_->setWindowFlag(Qt::Tool, !value);
      if (visible) form_->show();
    }
  }
  show_in_taskbar_ = value;
}

void TTNXFormCtrl::SetShowFormTitleAsAppTitle(bool value) {
  show_form_title_as_app_title_ = value;
  if (value == show_app_title_as_form_title_) show_app_title_as_form_title_ = false;
  if (form_ && value) QGuiApplication::setApplicationDisplayName(form_->windowTitle());
}

void TTNXFormCtrl::SetShowAppTitleAsFormTitle(bool value) {
  show_app_title_as_form_title_ = value;
  if (value == show_form_title_as_app_title_) show_form_title_as_app_title_ = false;
  if (form_ && value) form_->setWindowTitle(QGuiApplication::applicationDisplayName().left(510));
}

bool TTNXFormCtrl::eventFilter(QObject* watched, QEvent* event) {
  // A language switch while the form lives (a library loaded later switches the whole process)
  // sets the caption again with its product-name tokens; they are put in as after loading.
  if (watched == form_ && event->type() == QEvent::WindowTitleChange && !translating_title_) {
    const QString title = form_->windowTitle();
    if (title.contains("$appname")) {
      translating_title_ = true;
      form_->setWindowTitle(QString::fromStdString(tnpTranslateAppNameString(title.toStdString())));
      if (show_form_title_as_app_title_) QGuiApplication::setApplicationDisplayName(form_->windowTitle());
      translating_title_ = false;
    }
  }
  return QObject::eventFilter(watched, event);
}

void TTNXFormCtrl::Loaded() {
  if (!form_) return;
  if (load_window_size_) LoadFormPlacement();
  form_->setWindowTitle(QString::fromStdString(tnpTranslateAppNameString(form_->windowTitle().toStdString())));
  if (show_form_title_as_app_title_) SetShowFormTitleAsAppTitle(true);
}

void TTNXFormCtrl::LoadFormPlacement() {
  if (!form_) return;
  const std::string section = SectionKey();
  if (section.empty()) return;
  const std::string name = form_->objectName().toStdString();
  platform::RegKey key;
  TNXStoredPlacement stored;
  if (platform::reg_open_key(platform::HKEY_CURRENT_USER, section, platform::kKeyRead, key) == platform::kErrorSuccess) {
    stored.mode = read_integer(key, name + " Mode");
    stored.left = read_integer(key, name + " Left");
    stored.top = read_integer(key, name + " Top");
    stored.height = read_integer(key, name + " Height");
    stored.width = read_integer(key, name + " Width");
  }
  const TNXPlacementAction action = TNXPlacementFromStored(stored);
  if (action.maximize) {
    form_->setWindowState(form_->windowState() | Qt::WindowMaximized);
  } else if (action.move) {
    form_->move(action.left, action.top);
    form_->resize(action.width.value_or(form_->width()), action.height.value_or(form_->height()));
  }
}

void TTNXFormCtrl::SaveFormPlacement() {
  if (!form_) return;
  const std::string section = SectionKey();
  if (section.empty()) {
    platform::debug_output("TTNXFormCtrl: no options object, window placement not stored");
    return;
  }
  const std::string name = form_->objectName().toStdString();
  platform::RegKey key;
  const platform::RegError rc = platform::reg_create_key(platform::HKEY_CURRENT_USER, section, platform::kKeyAllAccess, key);
  if (rc != platform::kErrorSuccess)
    throw std::runtime_error("Window placements cannot be stored under \"" + section + "\": " + tnGetErrorString(rc));
  const Qt::WindowStates state = form_->windowState();
  if (state.testFlag(Qt::WindowMinimized)) {
    write_integer(key, name + " Mode", 2);
  } else if (state.testFlag(Qt::WindowMaximized) || state.testFlag(Qt::WindowFullScreen)) {
    write_integer(key, name + " Mode", 3);
  } else {
    write_integer(key, name + " Left", form_->x());
    write_integer(key, name + " Top", form_->y());
    write_integer(key, name + " Height", form_->height());
    write_integer(key, name + " Width", form_->width());
    write_integer(key, name + " Mode", 1);
  }
}
