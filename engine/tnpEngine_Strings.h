// The engine's translatable texts, kept with their string-table entry numbers.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// Entry numbers of the engine's string table. The numbers stay with their texts in every
// language file.
enum TnpEngineStr : int {
  // Record text header
  esRecGenerated = 65404,
  esRecSep1 = 65405,
  esRecImportant = 65406,
  esRecReadDocs = 65407,
  esRecUnexpected = 65376,
  esRecSep2 = 65377,
  esRecWarningsInfo = 65378,
  esRecWarningsInfo2 = 65379,
  esRecWarningsInfo3 = 65380,
  esRecSep3 = 65381,
  esRecWarningsIssued = 65382,
  esRecSep4 = 65383,
  esRecWarningsYes = 65384,
  esRecWarningsNo = 65385,
  // Record warning block
  esRecWarningStars = 65386,
  esRecWarningAction = 65387,
  esRecWarningActionText = 65388,
  esRecWarningStars2 = 65389,
  // Logfile lines
  esLogAction = 65488,
  esLogStartRegLoadUser = 65489,
  esLogStopRegLoadUser = 65490,
  esLogStartRegLoadMachine = 65491,
  esLogStopRegLoadMachine = 65492,
  esLogStarted = 65515,
  esLogPluginApply = 65516,
  esLogPluginError = 65517,
  esLogWizardStart = 65518,
  esLogWizardEnd = 65519,
  // Shared values
  esUIElementOutOfBounds = 65493,
  esUIElementExOutOfBounds = 65494,
  // Plugin and wizard files
  esPluginFilename = 65504,
  esWizardFilename = 65505,
  esPluginOpenError = 65506,
  esPluginNotTarnix = 65507,
  esPluginBadType = 65508,
  esPluginBadCount = 65509,
  esPluginNameEmpty = 65510,
  esPluginUIPathEmpty = 65511,
  esWizardOpenError = 65512,
  esWizardNotTarnix = 65513,
  // Script object
  esActionDisallowed = 65424,
  esChangesNotAllowed = 65425,
  esInputWindowCaption = 65426,
  esDebugMessage = 65427,
  esConfirmIntro = 65428,
  esConfirmAction = 65429,
  esConfirmQuestion = 65430,
  // Added to a registry write failure while Wine's server runs on the machine.
  esRegWineRunning = 65431,
  esRegTypeUnknown = 65440,
  esRegWriteTypeUnknown = 65441,
  esRegValueTypeMissing = 65442,
  esActRegWrite = 65443,
  esActRegDeletePath = 65444,
  esActRegDeleteValue = 65445,
  esActLoadedHiveNote = 65446,
  esTxtGuard = 65447,
  esTxtOpenFailed = 65448,
  esTxtNoFileOpen = 65449,
  esTxtSaveFailed = 65450,
  esActTxtSave = 65451,
  esActTxtReplace = 65452,
  esActTxtAppend = 65453,
  esActTxtInsert = 65454,
  esActTxtDelete = 65455,
  esWinVerUnknown = 65456,
  esRegGuard = 65457,
  esRegReadBinary = 65458,
  esRegReadDword = 65459,
  esRegReadMulti = 65460,
  esRegPathIncomplete = 65461,
  esRegBadRoot = 65462,
  esRegCreateFailed = 65463,
  esRegWriteFailed = 65464,
  esRegWriteParse = 65465,
  esRegDefaultType = 65466,
  esRegNotArray = 65467,
  esRegDeleteInfo = 65468,
  esRegDeleteNotEmpty = 65469,
  esRegDeletePathFailed = 65470,
  esRegDeleteValueFailed = 65471,
  esFileNameEmpty = 65472,
  esActFileRename = 65473,
  esActFileDelete = 65474,
  esActFileCopy = 65475,
  esActFileAttribute = 65476,
  esActFileBackup = 65477,
  esFolderNameEmpty = 65478,
  esFolderCreateFailed = 65479,
  esFolderDeleteFailed = 65480,
  esFolderGuard = 65481,
  esActFolderCreate = 65482,
  esActFolderDelete = 65483,
  esIniNameEmpty = 65484,
  esIniGuard = 65485,
  esActIniWrite = 65486,
  esWinApiFailed = 65487,
  esFileRenameFailed = 65497,
  esFileDeleteFailed = 65498,
  esFileCopyFailed = 65499,
  esFileBackupFailed = 65500,
  esFileBadAttribute = 65501,
  esFileBackupFull = 65502,
  esFileGuard = 65503,
  // Plugin object
  esHiveUnloadRestart = 65392,
  esHiveUnloadError = 65393,
  esOrphanUser = 65394,
  esOrphanUserUnloaded = 65395,
  esOrphanMachine = 65396,
  esOrphanMachineUnloaded = 65397,
  esUserHiveLoaded = 65398,
  esUserHiveLoadedNote = 65399,
  esUserHiveLoadedMore = 65400,
  esMachineHivesLoaded = 65401,
  esMachineHivesLoadedNote = 65402,
  esMachineHivesLoadedMore = 65403,
  esScriptErrorSource = 65408,
  esScriptErrorCode = 65409,
  esScriptErrorDesc = 65410,
  esScriptErrorDisabled = 65411,
  esRecordModeQuestion = 65412,
  esRecordModeDocs = 65413,
  esRecordModeSure = 65414,
  esPluginWarningDefault = 65415,
  esPluginWarningQuestion = 65416,
  esScriptControlInit = 65417,
  esPluginBusy = 65418,
  esHiveLoadFailed = 65419,
  esHiveLoadFailedExample = 65420,
  esHiveLoadFailedError = 65421,
  esHiveUnloadFailed = 65422,
  esHiveUnloadFailedNote = 65423,
  esPluginShutDown = 65437,
  esScriptErrorTitle = 65438,
  esScriptErrorLine = 65439,
};

// The module name of the engine's language files ("tnpEngine.DE").
inline constexpr const char* kEngineModule = "tnpEngine";

// The text of an entry in the language in force (the built-in text unless the language switch
// loaded one). An unknown entry number gives an empty text.
[[nodiscard]] std::string tnpEngineText(int Entry);
// The built-in (English) text of an entry.
[[nodiscard]] std::string tnpEngineBuiltInText(int Entry);
// Every built-in entry.
[[nodiscard]] const std::map<int, std::string>& tnpEngineBuiltInTexts();

// Replaces "%1".."%n" by Params in one left-to-right pass, the first occurrence of each; inserted
// text is not scanned again and "%1" never matches the head of "%10".
[[nodiscard]] std::string tnpEngineInsertParams(std::string_view Text,
                                                const std::vector<std::string>& Params);
