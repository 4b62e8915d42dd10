#include "ui/tnpUI_Strings.h"

#include "platform/ui/localizer.h"

std::string tnpUIStr(TnpUIStr id) {
  const char* text = "";
  switch (id) {
    case usBartPE1:
      text = "Tarnix Pro has detected that you have booted using a CD-ROM created by BartPE. Since you are "
             "booting from a read-only CD-ROM, any changes applied to this system could not be saved (ROM = "
             "\"read only memory\") and would be lost on next startup.";
      break;
    case usBartPE2:
      text = "You should use the commands <%2> and <%3> (inside the %1 menu) to load the registry file from "
             "the hard disk of the system you want to access (normally on C:\\).";
      break;
    case usBartPE3:
      text = "For best results, please use both commands to make sure that any change you want to perform "
             "with Tarnix Pro is written to the \"real\" registry (C:\\ drive) and not the registry of the "
             "BartPE CD-ROM.";
      break;
    case usPluginNotInTree:
      text = "The plugin could not be found inside the tree view. Either this plugin has been deleted or your "
             "current configuration hide some of the plugins (e.g. System Critical Plugins) so this plugin is "
             "not displayed.";
      break;
    case usProgramStarted: text = "External program started..."; break;
    case usFavoriteAdded: text = "Favorite has been added..."; break;
    case usDeletePlugin:
      text = "Are you really sure to delete the plugin \"%1\"? Click Yes to delete it or No to keep it.";
      break;
    case usReadingPrograms: text = "Reading available programs, please wait..."; break;
    case usDeleteOutside:
      text = "The plugin \"%1\" is not inside the plugin folder \"%2\", so it is not deleted.";
      break;
    case usDeleteFailed: text = "The plugin \"%1\" could not be deleted: %2"; break;
    case usRecordSaveFailed: text = "The recorded file \"%1\" could not be written: %2"; break;
    case usColumnFilename: text = "Filename"; break;
    case usColumnBlock: text = "Block"; break;
    case usColumnFound: text = "Found"; break;
    case usColumnStatus: text = "Status"; break;
    case usHistoryUpdated: text = "Updated to %1 from %2"; break;
    case usHistoryDowngraded: text = "Downgraded to %1 from %2"; break;
    case usHistoryNewFile: text = "New file!"; break;
    case usHistoryDeleted: text = "Deleted!"; break;
    case usRecordModeExit:
      text = "\"Record Mode\" is currently activated. If you exit now, the changes to the recorded file will be "
             "lost. Are you sure you want to exit?";
      break;
    case usRecordModeExitNote:
      text = "NOTE: To save your recorded file, press \"No\" and click \"File\" -> \"Record Mode\" using the "
             "menu to save it.";
      break;
    case usRestartNeeded:
      text = "The change(s) you have have made require that you restart your computer so they can take effect.";
      break;
    case usRestartNow: text = "Restart your computer now?"; break;
    case usRestart: text = "RESTART"; break;
    case usLogoffNeeded:
      text = "The change(s) you have have made require that you logoff (NOT restart) so they can take effect.";
      break;
    case usLogoffNow: text = "Log you off now?"; break;
    case usLogoff: text = "LOGOFF"; break;
    case usUserBranch: text = "Usr"; break;
    case usMachineBranch: text = "Sys"; break;
    case usUserHiveLoaded: text = "<User registry loaded>"; break;
    case usMachineHivesLoaded: text = "<Computer registry loaded>"; break;
    case usRootCaption: text = "All Tarnix Pro Plugins"; break;
    case usReady: text = "Ready"; break;
    case usFinished: text = "Finished; ready for tweaking!"; break;
    case usReadingPlugins: text = "Reading available plugins, please wait..."; break;
    case usNoPlugins:
      text = "No plugins could be found. You you should check the configured plugin directory by selecting "
             "\"Options\" from the \"File\" menu.";
      break;
    case usPluginFailedBefore:
      text = "The plugin \"%1\" already caused a failure. Are you really sure it should be started again?";
      break;
    case usPluginNotStarted: text = "Plugin \"%1\" not started"; break;
    case usLoadingPlugin: text = "Loading and initializing plugin..."; break;
    case usPluginFailure: text = "Failure while executing plugin"; break;
    case usApplying: text = "Applying changes..."; break;
    case usApplied: text = "Changes have been applied"; break;
    case usErrorLoadingPlugins: text = "Error while loading plugins: "; break;
    case usSeveralPaths:
      text = "This plugin has more than one path so it appears several times inside the tree view. Tarnix has "
             "activated the first occurence of this plugin.";
      break;
  }
  return platform::ui::load_res_string({"tnpUI", id, text});
}
