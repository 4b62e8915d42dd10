#include "startup/tnpStart_Strings.h"

#include "platform/ui/localizer.h"

std::string tnpStartStr(TnpStartStr id) {
  const char* text = "";
  switch (id) {
    case ssChecking: text = "Checking"; break;
    case ssWhatBasePath: text = "Directory Layout (\\bin) correctness"; break;
    case ssWhatSystemCfg: text = "System.cfg availability"; break;
    case ssWhatFileAvailability: text = "file availability"; break;
    case ssWhatHtmlHelp: text = "HTML Help Engine availability"; break;
    case ssWhatMsdosSys: text = "Win 9x/ME MSDOS.SYS syntax"; break;
    case ssWhatScriptControl: text = "MS Script Control availability"; break;
    case ssWhatVBScript: text = "VBScript Script Language availability"; break;
    case ssWhatSettings: text = "Tarnix Pro Settings Library availability"; break;
    case ssWhatEngine: text = "Tarnix Pro Engine availability"; break;
    case ssErrBasePath: text = "GetBasePath() directory is not valid!"; break;
    case ssErrCheckValue: text = "Check Value inside SYSTEM.CFG is incorrect"; break;
    case ssErrDllNotFound: text = "DLL not found!"; break;
    case ssFailed1:
      text = "We are sorry, but your computer failed to meet the requirements to run Tarnix Pro. The check failed on step:";
      break;
    case ssFailed2:
      text = "- click \"OK\" to view see problem (and the possible solution). The file that is displayed contains for "
             "each \"Step\" an detailed description what you can do.";
      break;
    case ssFailed3: text = "- click \"Ignore\" to ignore this error and continue which is NOT RECOMMENDED!"; break;
    case ssFailed4: text = "- click \"Abort\" to exit now."; break;
    case ssMissingText:
      text = "Tarnix Pro can not be started since some components are missing. By default, the text file CHKFAIL.TXT "
             "would be displayed that contains information how to fix the missing components. However, Tarnix Pro was "
             "not able to find this file which means that your installation of Tarnix Pro is properly damaged. This can "
             "be fixed by reinstalling Tarnix Pro. If you can not find the installation files, you may download the "
             "current version from ";
      break;
    case ssAppTitle: text = "$appname2 Starter"; break;
  }
  return platform::ui::load_res_string({"tnpStart", id, text});
}
