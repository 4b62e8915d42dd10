#include "update/tnpUpdate_Strings.h"

#include <map>

#include "platform/ui/localizer.h"

std::string tnpUpdateStr(TnpUpdateStr id) {
  static const std::map<int, const char*> texts = {
      {upsListEmpty, "The list of updated items is empty! Please make sure that the application is allowed to connect to "
                     "the internet if you are using a firewall. You might also consider checking the log file for errors."},
      {upsNewVersion, "A new version of $appname1 seems to be available. Do you wish to see the release information page "
                      "using your default internet browser?"},
      {upsUpdatesAvailable, "Some updates are available. You should perform an update by clicking on the \"%1\" button."},
      {upsUpToDate, "The list of updated items has been processed and there are no new or updated items available. Your "
                    "installation is up-to-date and does not need any updates. Do you wish to quit now?"},
      {upsNothingSelected, "Unable to perform an update since no items have been selected. Please select the items you "
                           "want to retrieve."},
      {upsCompleted, "Update process completed, %1 file(s) have been installed. Please select \"%2\" for details or "
                     "\"%3 -> %4\" to check if any updates are available."},
      {upsBasicInstruction, "Please click the right-hand \"%1\" button to start the update process."},
      {upsAdvancedInstruction, "Please first select the items you want to download, then click the right-hand \"%1\" "
                               "button to start the update process."},
      {upsDownloadingList, "Downloading list..."},
      {upsReadingList, "Reading list..."},
      {upsChecking, "Checking..."},
      {upsStartingUpdate, "Starting update..."},
      {upsDownloadingFiles, "Downloading files..."},
      {upsUnzippingFiles, "Unzipping files..."},
      {upsInstallingFiles, "Installing files..."},
      {upsDone, "Done"},
      {upsLogfileCaption, "Automatic Updates Logfile"},
      {upsColFilename, "Filename"},
      {upsColType, "Type"},
      {upsColLocal, "Ver. Local"},
      {upsColRemote, "Ver. Remote"},
      {upsColStatus, "Status"},
      {upsColDate, "Date"},
  };
  const auto it = texts.find(id);
  return platform::ui::load_res_string({"tnpUpdate", id, it == texts.end() ? "" : it->second});
}
