// Link texts from plugin files and descriptions turned into addresses and opened.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class QWidget;

// The address a link text stands for: a trailing ".", ",", ";" or "!" dropped, "http://" put
// before "www.", "ftp://" before "ftp.", "mailto:" before a text holding "@". Empty for a text
// of three characters or fewer.
[[nodiscard]] std::string TNXNormaliseURL(std::string_view text);

// The address to open for the link text: the normalised text when it is an http, https, ftp or
// mailto address, none otherwise (links from plugin files never start programs or open files).
[[nodiscard]] std::optional<std::string> TNXURLToOpen(std::string_view text);

// Opens the link with the shell ("open"); other schemes and short texts do nothing, and the
// shell's result is not reported.
void ExecuteURL(QWidget* owner, std::string_view text);
