// Gives its owner form the suite's look and behaviour: the stored window placement, the user's
// UI font, the product-name tokens in the caption, the taskbar button and the mirroring of form
// and application titles.
//
// Placements live under HKEY_CURRENT_USER, IGlobalOptions.RegistryBasePath + "\Window
// Locations", one subkey per program file name, values "<form> Mode" (1 normal, 2 minimized,
// 3 maximized) and, for a normal window, "<form> Left", "Top", "Height" and "Width": string
// values holding decimal integers.
#pragma once

#include "platform/com/com.h"
#include "typelib/tnpSettings.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

// A placement as stored; a value that is missing or not a decimal number is absent.
struct TNXStoredPlacement {
  std::optional<int> mode, left, top, height, width;
};

// What a form does with its stored placement.
struct TNXPlacementAction {
  bool maximize = false;
  bool move = false;  // normal placement: left and top (at least 10 when not above 0)
  int left = 10, top = 10;
  std::optional<int> height, width;
};
[[nodiscard]] TNXPlacementAction TNXPlacementFromStored(const TNXStoredPlacement& stored);

class TTNXFormCtrl : public QObject {
  Q_OBJECT

 public:
  // Creates its GlobalOptions object; a failure leaves the control without one (no placements).
  explicit TTNXFormCtrl(QWidget* form);
  TTNXFormCtrl(QWidget* form, platform::com::ComPtr<tnpSettings::IGlobalOptions> options);

  [[nodiscard]] bool ShowInTaskbar() const { return show_in_taskbar_; }
  void SetShowInTaskbar(bool value);
  [[nodiscard]] bool ShowFormTitleAsAppTitle() const { return show_form_title_as_app_title_; }
  void SetShowFormTitleAsAppTitle(bool value);
  [[nodiscard]] bool ShowAppTitleAsFormTitle() const { return show_app_title_as_form_title_; }
  void SetShowAppTitleAsFormTitle(bool value);
  [[nodiscard]] bool ReconfigureFont() const { return reconfigure_font_; }
  void SetReconfigureFont(bool value);
  [[nodiscard]] bool LoadWindowSize() const { return load_window_size_; }
  void SetLoadWindowSize(bool value) { load_window_size_ = value; }

  // The step after the form is built: placement (when LoadWindowSize), caption tokens, title.
  void Loaded();
  void LoadFormPlacement();
  void SaveFormPlacement();
  void ApplyReconfigureFont() { SetReconfigureFont(true); }

  [[nodiscard]] const std::string& WindowLocationsKey() const { return window_locations_key_; }
  [[nodiscard]] QWidget* Form() const { return form_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Init(platform::com::ComPtr<tnpSettings::IGlobalOptions> options);
  [[nodiscard]] std::string SectionKey() const;

  QPointer<QWidget> form_;
  platform::com::ComPtr<tnpSettings::IGlobalOptions> options_;
  std::string window_locations_key_;
  bool show_in_taskbar_ = true;
  bool show_form_title_as_app_title_ = false;
  bool show_app_title_as_form_title_ = false;
  bool reconfigure_font_ = true;
  bool load_window_size_ = true;
  bool translating_title_ = false;
};
