#include "startup/tnpExec_Strings.h"

#include "platform/ui/localizer.h"

std::string tnpExecStr(TnpExecStr id) {
  const char* text = "";
  switch (id) {
    case esWelcomeCaption: text = "Welcome to $appname1"; break;
    case esWelcomeText: text = "Welcome to $appname2, the ultimate tool for tuning your system to perfection!"; break;
    case esStartOptions: text = "Start Options"; break;
    case esClassic: text = "Classic"; break;
    case esWizards: text = "Wizards"; break;
    case esAutomaticUpdates: text = "Automatic Updates"; break;
    case esBartPEEnabler: text = "BartPE Enabler"; break;
    case esCreateShortcuts: text = "Create a shortcut ..."; break;
    case esSkipNotice:
      text = "Notice: To skip this window in the future, use the \"%s\" command at the bottom of this page and create a "
             "direct shortcut to the desired application.";
      break;
    case esGeneralInfo: text = "General Information"; break;
    case esReadme: text = "ReadMe"; break;
    case esLicense: text = "License (EULA)"; break;
    case esHelpFile: text = "Help file"; break;
    case esSupportLinks: text = "Support Links"; break;
    case esHomepage: text = "Homepage"; break;
    case esForum: text = "Forum"; break;
    case esSupport: text = "Support"; break;
    case esHintDefaultUI:
      text = "Use the default User Interface to get full access to all available options and tweak your heart out. "
             "This one is for the power user.";
      break;
    case esHintWizards:
      text = "The Wizards allows you to change your system in a step-by-step process and are extremely easy to use. "
             "Give it a try if you are new!";
      break;
    case esHintAutoUpdate:
      text = "This program is able to automatically update your installation if there are any updates available. "
             "Please ensure that you have an active Internet Connection before starting this application.";
      break;
    case esHintBartPE: text = "Execute this to use Tarnix Pro from PEBuilder (BartPE) on a bootable CD-ROM"; break;
    case esHintCreateShortcuts:
      text = "This will create a shortcut to an application of your choice on your desktop. That way, you can skip "
             "this window and start directly the application you are interested in.";
      break;
    case esHintReadme:
      text = "We highly recommend that you have at least a quick look at the ReadMe file. This file contains "
             "important information and should be read at least once.";
      break;
    case esHintLicense: text = "Legal stuff about this application, the End User License Agreement. "; break;
    case esHintHelp:
      text = "Displays the included help file. You should have a look at it if you want to understand the concepts "
             "behind this application or to learn what you can do with it.";
      break;
    case esHintHomepage: text = "Connects you to our homepage; always worth a look. "; break;
    case esHintSupport: text = "Having a problem? Check the support section on our homepage."; break;
    case esHintForum:
      text = "With the forum you can talk with other users, ask questions or simply read what other have to say.";
      break;
    case esShortcutCaption: text = "Create Shortcut"; break;
    case esShortcutGroup: text = "Shortcut"; break;
    case esDescriptionGroup: text = "Description"; break;
    case esCreateShortcut: text = "Create Shortcut"; break;
    case esClose: text = "Close"; break;
    case esChoiceClassic: text = "$appname2 Classic"; break;
    case esChoiceWelcome: text = "$appname2 Welcome"; break;
    case esChoiceWizards: text = "$appname2 Wizards"; break;
    case esChoiceAutoUpdate: text = "$appname2 Automatic Updates"; break;
    case esShortcutDescription:
      text = "Please select which shortcut you wish to create, then click on \"%s\" to create a direct shortcut on "
             "your Desktop.";
      break;
    case esShortcutCreated: text = "The shortcut has been created on your desktop"; break;
    case esShortcutFailed: text = "Unable to create shortcut; failed to copy <%1> to <%2>! "; break;
    case esStepLongName: text = "Convert 8+3 filename to LFN"; break;
    case esStepSystemInfo: text = "Get system information"; break;
    case esStepReadNew: text = "Read information from new file"; break;
    case esStepCheckExisting: text = "Check for existense of new file"; break;
    case esStepReadExisting: text = "Read information from existing file"; break;
    case esStepCopy: text = "Copy new file to location"; break;
    case esOverwriteAsk1: text = "The file \"%1\" (\"%2\") already exists. Do you wish to overwrite the existing file "; break;
    case esOverwriteAsk2: text = "(Version %3) with the new one (Version %4)?"; break;
    case esCopyFailed: text = "Unable to copy file"; break;
    case esCopied1: text = "File \"%1\" (\"%2\") sucessfully copied to \"%3\"."; break;
    case esCopied2:
      text = "You might consider activating \"Safe Mode\" before activating this item just to make sure it does not "
             "make any change you don\u00b4t want.";
      break;
    case esBlockError:
      text = "Unable to process file because a problem has been detected inside the block \"%1\". Error message: %2";
      break;
    case esExitRecorded:
      text = "This machine is not run by Wine, so there is no session to end. The request (%1) has been recorded in "
             "\"%2\".";
      break;
  }
  return platform::ui::load_res_string({"tnpExec", id, text});
}
