// The configuration program's translatable texts, kept with their string-table entry numbers.
#pragma once

#include <string>

enum TnpConfigStr : int {
  csColumnName = 65500,
  csColumnExecute = 65501,
  csColumnFileName = 65502,
  csSelectFolder = 65503,
  csSelectEditor = 65504,
  csSelectProgram = 65505,
  csSelectPlugin = 65506,
  csBadLanguageCode = 65507,
  csSelectFont = 65508,
  csResetWarning = 65513,
  csAskChangeLanguage = 65514,
  csLanguageChanged = 65515,
};

// The entry's text in the language in force.
[[nodiscard]] std::string tnpConfigStr(TnpConfigStr id);
