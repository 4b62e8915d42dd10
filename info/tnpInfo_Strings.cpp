#include "info/tnpInfo_Strings.h"

#include "platform/ui/localizer.h"

#include <array>

namespace {

constexpr const char* kModule = "tnpInfo";

// Lines 1 to 3 of the tips in slots 1 to 28; slots 29 to 40 are empty.
constexpr std::array<std::array<const char*, 3>, 28> kTips = {{
    {"Welcome to $appname2! Press F1 or open the Help menu whenever you want to know more about a "
     "window or a command.",
     "Advanced users: plug-ins that can harm the system are marked as system critical. They stay hidden "
     "until you switch them on in the options.",
     ""},
    {"When a change needs a restart or a logoff to take effect, the status bar shows RESTART or LOGOFF in "
     "its box on the right.",
     "", ""},
    {"The item information shows everything that is known about a plug-in or wizard: its file, author, "
     "versions, flags, comments and script.",
     "On its General tab you can copy the file name, or the path and name of the plug-in, to the clipboard.",
     ""},
    {"The warning questions that $appname1 asks before critical steps can be switched off in the options.", "",
     ""},
    {"Press F9 to apply the plug-in that is open, or to go to the next step of a wizard.", "", ""},
    {"The Programs menu starts the Windows tools you need most often. You can add programs of your own in "
     "the options.",
     "", ""},
    {"In safe mode $appname1 asks you to confirm every single change that a plug-in makes. Switch it on "
     "when you try a plug-in for the first time.",
     "", ""},
    {"For administrators: record mode writes the changes of the plug-ins you apply into a registry file, so "
     "you can bring the same settings to other computers.",
     "", ""},
    {"The options of record mode decide whether each recorded change must be confirmed and where the "
     "registry files are saved.",
     "", ""},
    {"A plug-in you do not need any more can be deleted from the File menu; its file is removed from the "
     "plug-in folder.",
     "", ""},
    {"$appname1 keeps the headers of all plug-ins and wizards in cache files in the temporary folder, so it "
     "starts faster.",
     "The caches are built again by themselves whenever a plug-in or wizard changes.", ""},
    {"Every plug-in and wizard that you apply is written to the logfile. Open it with the command \"View "
     "Log file\".",
     "", ""},
    {"Many plug-ins change the settings of your web browser. Look for them in the tree below Internet.", "",
     ""},
    {"With a log level of 2 or more the logfile records every single change, with the registry path or "
     "file and the value written.",
     "Set the log level in the options.", ""},
    {"The font of the user interface can be changed in the options.", "", ""},
    {"Looking for a setting? The search finds plug-ins by their names, their descriptions and their places "
     "in the tree.",
     "", ""},
    {"The folder that holds the logfile can be changed in the options.", "", ""},
    {"Subscribe to the newsletter of our partner site and hear of new plug-ins first.", "", ""},
    {"$appname1 reports no data about you or your computer to anyone.",
     "If you are worried about spyware, ask an independent adviser or use a well-known anti-spyware tool.",
     ""},
    {"The Welcome window has launch options: it can start the classic user interface, the wizards or the "
     "automatic updates for you.",
     "", ""},
    {"Put the plug-ins you use often into your favorites; the Favorites menu opens them with one click.", "",
     ""},
    {"The search button of the toolbar opens the search at once.", "", ""},
    {"F8 opens the next plug-in of the tree and Ctrl+F8 the previous one.", "", ""},
    {"$appname1 can also be started from the Control Panel.", "", ""},
    {"The statistics window counts your plug-ins and wizards and adds up their versions into an overall "
     "version of your library.",
     "Compare it with a friend's to see whose library is newer.", ""},
    {"The OS Version tab of the item information shows the Windows versions that a plug-in was written for.",
     "", ""},
    {"Found a problem in a plug-in? The contact link on the Author tab of the item information reaches its "
     "author.",
     "", ""},
    {"The plug-in history lists the plug-ins that were added or changed in each version of $appname1.", "",
     ""},
}};

const char* BuiltinTipLine(int slot, int line) {
  if (slot < 1 || slot > static_cast<int>(kTips.size()) || line < 1 || line > 3) return "";
  return kTips[static_cast<std::size_t>(slot - 1)][static_cast<std::size_t>(line - 1)];
}

}  // namespace

std::string tnpInfoStr(TnpInfoStr id) {
  const char* text = "";
  switch (id) {
    case isDidYouKnow: text = "Did you know ..."; break;
    case isTipNumber: text = "Tip #"; break;
    case isStatPluginsVersion: text = "Library/Overall version/All Plug-ins:"; break;
    case isStatWizardsVersion: text = "Library/Overall version/All Wizards:"; break;
    case isStatPluginFiles: text = "Plug-ins/Total/Count (Files):"; break;
    case isStatPluginsInUI: text = "Plug-ins/Total/Count (in UI):"; break;
    case isStatPluginItems: text = "Plug-ins/Total/Item Count:"; break;
    case isStatPluginErrors: text = "Plug-ins/Total/Errors:"; break;
    case isStatPluginsOSVersion: text = "Plug-ins/Detailed/with OSVERSION tag:"; break;
    case isStatPluginsVersionTag: text = "Plug-ins/Detailed/with VERSION tag:"; break;
    case isStatPluginsContactURL: text = "Plug-ins/Detailed/with ContactURL tag:"; break;
    case isStatPluginsCritical: text = "Plug-ins/Detailed/marked as System Critical:"; break;
    case isUnknownParameter: text = "Sorry, but I can not understand the command line parameter "; break;
    case isWizardCodeNotAvailable: text = "Sorry, this information is not available for Wizards (n/a)."; break;
    case isTeamFileNotFound: text = "- file not found -"; break;
    case isAboutFileMissing: text = "- %1 missing -"; break;
    case isCollecting: text = "Please wait... Collecting information..."; break;
    case isStatistics: text = "Statistics"; break;
    case isStatWizardFiles: text = "Wizards/Total/Count (Files):"; break;
    case isStatWizardsLinked: text = "Wizards/Total/Linked Plug-ins:"; break;
    case isStatWizardErrors: text = "Wizards/Total/Errors:"; break;
    case isStatWizardsVersionTag: text = "Wizards/Detailed/with VERSION tag:"; break;
    case isStatWizardsContactURL: text = "Wizards/Detailed/with ContactURL tag:"; break;
  }
  return platform::ui::load_res_string({kModule, id, text});
}

int tnpInfoTipLineId(int slot, int line) {
  const int k = 3 * (slot - 1) + (line - 1);
  if (k < 6) return 65498 + k;
  return 65472 - 16 * ((k - 6) / 16) + (k - 6) % 16;
}

std::string tnpInfoTipLine(int slot, int line) {
  if (slot < 1 || slot > kTipSlots || line < 1 || line > 3) return {};
  return platform::ui::load_res_string({kModule, tnpInfoTipLineId(slot, line), BuiltinTipLine(slot, line)});
}
