#include "config/tnpConfig_Strings.h"

#include "platform/ui/localizer.h"

std::string tnpConfigStr(TnpConfigStr id) {
  const char* text = "";
  switch (id) {
    case csColumnName: text = "Name"; break;
    case csColumnExecute: text = "Execute"; break;
    case csColumnFileName: text = "File Name"; break;
    case csSelectFolder: text = "Select a folder"; break;
    case csSelectEditor: text = "Select the plug-in editor"; break;
    case csSelectProgram: text = "Select a program"; break;
    case csSelectPlugin: text = "Select a plug-in"; break;
    case csBadLanguageCode:
      text = "The language file \"%1\" names the language code \"%2\". A language code may only hold letters, "
             "digits, \"-\" and \"_\", so the language has not been changed.";
      break;
    case csSelectFont: text = "Select the display font"; break;
    case csResetWarning:
      text = "Warning! By reseting your configuration, all options for Tarnix Pro will be changed to their factory "
             "defaults. Are you sure you want to do this?";
      break;
    case csAskChangeLanguage: text = "Are you sure you want to change the language?"; break;
    case csLanguageChanged:
      text = "The language has been changed. Please close this window and restart Tarnix Pro so the change can take "
             "effect.";
      break;
  }
  return platform::ui::load_res_string({"tnpConfig", id, text});
}
