// News between the suite's programs: an item file was installed, the options changed, and
// Windows' own WM_WININICHANGE. Broadcasts arrive through the machine's message bus and are
// handed to the events from the thread's event loop.
#pragma once

#include "platform/bus.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QSocketNotifier;

inline constexpr const char* kWmTnTnpNewItem = "WM_TN_TNP_NEWITEM";
inline constexpr const char* kWmTnTnpConfigChange = "WM_TN_TNP_CONFIGCHANGE";

class TTNXSysEvents : public QObject {
  Q_OBJECT

 public:
  explicit TTNXSysEvents(QObject* parent = nullptr);
  ~TTNXSysEvents() override;

  void ExecNewItemInstalled();
  void ExecConfigChange();

  std::function<void(TTNXSysEvents* sender)> OnNewItemInstalled;
  std::function<void(TTNXSysEvents* sender)> OnConfigChange;
  // WM_WININICHANGE from any program, this one included (the section name, may be empty).
  std::function<void(TTNXSysEvents* sender, const std::string& section)> OnSettingChange;

  [[nodiscard]] std::uint32_t NewItemMessage() const { return msg_new_item_; }
  [[nodiscard]] std::uint32_t ConfigChangeMessage() const { return msg_config_change_; }
  // Whether the bus endpoint is open (without it nothing is sent or received).
  [[nodiscard]] bool Connected() const { return bus_.has_value(); }
  [[nodiscard]] std::string EndpointId() const { return bus_ ? bus_->id() : std::string(); }

  // Hands one arrival to the events: the program's own broadcasts of the two suite messages
  // (told by the sender id) are not news and raise nothing.
  void Dispatch(const platform::BusMessage& message);
  // Takes every message waiting on the bus; the socket notifier calls it.
  void ProcessPending();

 private:
  bool Post(std::uint32_t message);

  std::optional<platform::MessageBus> bus_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::uint32_t msg_new_item_ = 0;
  std::uint32_t msg_config_change_ = 0;
};
