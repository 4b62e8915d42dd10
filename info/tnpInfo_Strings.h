// The information program's translatable texts, kept with their string-table entry numbers.
#pragma once

#include <string>

enum TnpInfoStr : int {
  isDidYouKnow = 65362,
  isTipNumber = 65363,
  // The statistics lines: path of the node and its caption, in the order they are added.
  isStatPluginsVersion = 65488,
  isStatWizardsVersion = 65489,
  isStatPluginFiles = 65490,
  isStatPluginsInUI = 65491,
  isStatPluginItems = 65492,
  isStatPluginErrors = 65493,
  isStatPluginsOSVersion = 65494,
  isStatPluginsVersionTag = 65495,
  isStatPluginsContactURL = 65496,
  isStatPluginsCritical = 65497,
  isUnknownParameter = 65504,
  isWizardCodeNotAvailable = 65505,
  isTeamFileNotFound = 65506,
  isAboutFileMissing = 65507,
  isCollecting = 65513,
  isStatistics = 65514,
  isStatWizardFiles = 65515,
  isStatWizardsLinked = 65516,
  isStatWizardErrors = 65517,
  isStatWizardsVersionTag = 65518,
  isStatWizardsContactURL = 65519,
};

// The entry's text in the language in force.
[[nodiscard]] std::string tnpInfoStr(TnpInfoStr id);

// The tips live in 40 slots of three lines each.
inline constexpr int kTipSlots = 40;
// The string-table entry of line `line` (1..3) of tip slot `slot` (1..40).
[[nodiscard]] int tnpInfoTipLineId(int slot, int line);
// That line's text in the language in force; "" outside the slots.
[[nodiscard]] std::string tnpInfoTipLine(int slot, int line);
