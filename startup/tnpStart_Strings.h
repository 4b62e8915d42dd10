// The launcher's translatable texts, kept with their string-table entry numbers.
#pragma once

#include <string>

enum TnpStartStr : int {
  ssChecking = 65300,
  ssWhatBasePath = 65301,
  ssWhatSystemCfg = 65302,
  ssWhatFileAvailability = 65303,
  ssWhatHtmlHelp = 65304,
  ssWhatMsdosSys = 65305,
  ssWhatScriptControl = 65306,
  ssWhatVBScript = 65307,
  ssWhatSettings = 65308,
  ssWhatEngine = 65309,
  ssErrBasePath = 65310,
  ssErrCheckValue = 65311,
  ssErrDllNotFound = 65312,
  ssFailed1 = 65313,
  ssFailed2 = 65314,
  ssFailed3 = 65315,
  ssFailed4 = 65316,
  ssMissingText = 65317,
  ssAppTitle = 65318,
};

[[nodiscard]] std::string tnpStartStr(TnpStartStr id);
