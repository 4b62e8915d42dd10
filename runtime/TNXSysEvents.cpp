#include "runtime/TNXSysEvents.h"

#include "platform/debug.h"

#include <QPointer>
#include <QSocketNotifier>

TTNXSysEvents::TTNXSysEvents(QObject* parent) : QObject(parent) {
  setObjectName("TNXSysEvents");
  msg_new_item_ = platform::register_window_message(kWmTnTnpNewItem);
  msg_config_change_ = platform::register_window_message(kWmTnTnpConfigChange);
  bus_ = platform::MessageBus::open();
  if (!bus_) {
    platform::debug_output("TTNXSysEvents: the message bus cannot be opened; no news between programs");
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(bus_->fd(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { ProcessPending(); });
}

TTNXSysEvents::~TTNXSysEvents() {
  OnNewItemInstalled = nullptr;
  OnConfigChange = nullptr;
  OnSettingChange = nullptr;
  notifier_.reset();
}

bool TTNXSysEvents::Post(std::uint32_t message) {
  if (!bus_ || message == 0) return false;
  if (!bus_->broadcast(message)) {
    platform::debug_output("TTNXSysEvents: broadcast failed");
    return false;
  }
  return true;
}

void TTNXSysEvents::ExecNewItemInstalled() { (void)Post(msg_new_item_); }
void TTNXSysEvents::ExecConfigChange() { (void)Post(msg_config_change_); }

void TTNXSysEvents::Dispatch(const platform::BusMessage& message) {
  if (message.message == platform::kWmWinIniChange) {
    if (OnSettingChange) OnSettingChange(this, message.text);
    return;
  }
  const bool own = bus_ && message.sender == bus_->id();
  if (own || message.message == 0) return;
  if (message.message == msg_new_item_) {
    if (OnNewItemInstalled) OnNewItemInstalled(this);
  } else if (message.message == msg_config_change_) {
    if (OnConfigChange) OnConfigChange(this);
  }
}

void TTNXSysEvents::ProcessPending() {
  if (!bus_) return;
  // A handler may destroy this component (a window closing on the news).
  QPointer<TTNXSysEvents> self(this);
  while (self && bus_) {
    std::optional<platform::BusMessage> message = bus_->receive(0);
    if (!message) break;
    Dispatch(*message);
  }
}
