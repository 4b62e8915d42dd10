// The language start-up: switches the program (and every library it loads) to the language
// that the user chose, before anything else runs.
#pragma once

#include <string>

// The language code that LocalizerInit read; "" before it ran and when none is stored.
[[nodiscard]] const std::string& CurrentLanguage();

// Reads the code from the user's options key and switches the localizer to it; without a code
// the built-in texts stay. A failure is written to the debugger output and otherwise ignored.
void LocalizerInit();
