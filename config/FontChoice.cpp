#include "config/FontChoice.h"

#include "platform/ui/script.h"

#include <QFontDialog>

#include <charconv>

namespace {

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  return s.substr(b);
}

// "font <name>, <size>": the name may hold blanks; the size follows the last comma.
std::optional<TUIFontChoice> ParseFontEntry(const std::string& entry) {
  if (entry.rfind("font ", 0) != 0) return std::nullopt;
  const std::string rest = entry.substr(5);
  const auto comma = rest.rfind(',');
  if (comma == std::string::npos) return std::nullopt;
  TUIFontChoice choice;
  choice.name = Trim(rest.substr(0, comma));
  const std::string size = Trim(rest.substr(comma + 1));
  const auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), choice.size);
  if (choice.name.empty() || ec != std::errc() || end != size.data() + size.size() || choice.size <= 0)
    return std::nullopt;
  return choice;
}

}  // namespace

std::optional<TUIFontChoice> ChooseUIFont(QWidget* owner, const std::string& caption, const TUIFontChoice& initial) {
  if (platform::ui::headless()) {
    const std::optional<std::string> entry = platform::ui::next_entry();
    if (!entry) {
      platform::ui::log_shown({"font", caption, initial.name, "cancel (default)"});
      return std::nullopt;
    }
    if (*entry == "cancel" || *entry == "close") {
      platform::ui::log_shown({"font", caption, initial.name, "cancel"});
      return std::nullopt;
    }
    auto choice = ParseFontEntry(*entry);
    platform::ui::log_shown(
        {"font", caption, initial.name, choice ? *entry : "cancel (script error: \"" + *entry + "\" is no font entry)"});
    return choice;
  }
  bool ok = false;
  QFont start(QString::fromStdString(initial.name));
  if (initial.size > 0) start.setPointSize(initial.size);
  const QFont picked = QFontDialog::getFont(&ok, start, owner, QString::fromStdString(caption));
  if (!ok) return std::nullopt;
  TUIFontChoice choice;
  choice.name = picked.family().toStdString();
  choice.size = picked.pointSize() > 0 ? picked.pointSize() : initial.size;
  return choice;
}
