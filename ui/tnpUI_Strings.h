// The main window's translatable texts, kept with their string-table entry numbers.
#pragma once

#include <string>

enum TnpUIStr : int {
  usBartPE1 = 65456,
  usBartPE2 = 65457,
  usBartPE3 = 65458,
  usPluginNotInTree = 65472,
  usProgramStarted = 65473,
  usFavoriteAdded = 65474,
  usDeletePlugin = 65475,
  usRecordModeExit = 65476,
  usRecordModeExitNote = 65477,
  usRestartNeeded = 65478,
  usRestartNow = 65479,
  usRestart = 65480,
  usLogoffNeeded = 65481,
  usLogoffNow = 65482,
  usLogoff = 65483,
  usUserBranch = 65484,
  usMachineBranch = 65485,
  usUserHiveLoaded = 65486,
  usMachineHivesLoaded = 65487,
  usRootCaption = 65490,
  usReady = 65491,
  usFinished = 65492,
  usReadingPlugins = 65493,
  usReadingPrograms = 65494,
  usNoPlugins = 65495,
  usPluginFailedBefore = 65496,
  usPluginNotStarted = 65497,
  usLoadingPlugin = 65498,
  usPluginFailure = 65499,
  usApplying = 65500,
  usApplied = 65501,
  usErrorLoadingPlugins = 65502,
  usSeveralPaths = 65503,
  // The window's own texts for what the commands report.
  usDeleteOutside = 65505,
  usDeleteFailed = 65506,
  usRecordSaveFailed = 65507,
  usColumnFilename = 65508,
  usColumnBlock = 65509,
  usColumnFound = 65510,
  usColumnStatus = 65511,
  usHistoryUpdated = 65513,
  usHistoryDowngraded = 65514,
  usHistoryNewFile = 65515,
  usHistoryDeleted = 65516,
};

// The entry's text in the language in force.
[[nodiscard]] std::string tnpUIStr(TnpUIStr id);
