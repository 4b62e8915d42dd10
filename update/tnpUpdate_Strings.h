// The update program's translatable texts, kept with their string-table entry numbers.
#pragma once

#include <string>

enum TnpUpdateStr : int {
  upsListEmpty = 65440,
  upsNewVersion = 65441,
  upsUpdatesAvailable = 65442,
  upsUpToDate = 65443,
  upsNothingSelected = 65444,
  upsCompleted = 65445,
  upsBasicInstruction = 65446,
  upsAdvancedInstruction = 65447,
  upsDownloadingList = 65448,
  upsReadingList = 65449,
  upsChecking = 65450,
  upsStartingUpdate = 65451,
  upsDownloadingFiles = 65452,
  upsUnzippingFiles = 65453,
  upsInstallingFiles = 65454,
  upsDone = 65455,
  upsLogfileCaption = 65456,
  upsColFilename = 65457,
  upsColType = 65458,
  upsColLocal = 65459,
  upsColRemote = 65460,
  upsColStatus = 65461,
  upsColDate = 65462,
};

// The entry's text in the language in force.
[[nodiscard]] std::string tnpUpdateStr(TnpUpdateStr id);
