// The wizard window's translatable texts, kept with their string-table entry numbers.
#pragma once

#include <string>

enum TnpWizardsStr : int {
  wsDeleteOutside = 65420,
  wsDeleteFailed = 65421,
  wsNoWizards = 65422,
  wsErrorLoadingWizards = 65423,
  wsWelcomeText1 = 65424,
  wsWelcomeText2 = 65425,
  wsLibrary = 65426,
  wsHintLine = 65427,
  wsEnd1 = 65428,
  wsEnd2 = 65429,
  wsEnd3 = 65430,
  wsCaptionWelcome = 65431,
  wsCaptionStep = 65432,
  wsCaptionFinished = 65433,
  wsCaption = 65434,
  wsDeleteAsk = 65435,
  wsStepError = 65436,
};

// The entry's text in the language in force.
[[nodiscard]] std::string tnpWizardsStr(TnpWizardsStr id);
