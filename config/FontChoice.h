// The font dialog of the options window. Headless runs answer it from the UI script
// (platform/ui/script.h) with the entry "font <name>, <size>" or "cancel", and log it as "font".
#pragma once

#include <optional>
#include <string>

class QWidget;

struct TUIFontChoice {
  std::string name;
  int size = 8;
};

// The confirmed font; none when the user cancelled.
[[nodiscard]] std::optional<TUIFontChoice> ChooseUIFont(QWidget* owner, const std::string& caption,
                                                        const TUIFontChoice& initial);
