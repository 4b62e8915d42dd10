#include "wizards/tnpWizards_Strings.h"

#include "platform/ui/localizer.h"

std::string tnpWizardsStr(TnpWizardsStr id) {
  const char* text = "";
  switch (id) {
    case wsDeleteOutside:
      text = "The wizard file \"%1\" does not lie inside the wizard folder \"%2\", so it has not been deleted.";
      break;
    case wsDeleteFailed: text = "The wizard file \"%1\" could not be deleted: %2"; break;
    case wsNoWizards:
      text = "No wizards could be found. You you should check your configured wizard directory inside \"Options\"";
      break;
    case wsErrorLoadingWizards: text = "Error while loading wizards: "; break;
    case wsWelcomeText1:
      text = "Welcome to $appname2 Wizards, the easiest way to tune your system to perfection.";
      break;
    case wsWelcomeText2:
      text = "Just select an wizard using the button below, and you will be guided through the wizard in an easy "
             "step-by-step process.";
      break;
    case wsLibrary:
      text = "The current wizards library contains %1 wizards with %2 linked plug-ins (loaded from %3)";
      break;
    case wsHintLine: text = "When finished, press \"%1\" to continue."; break;
    case wsEnd1: text = "The wizard has finished."; break;
    case wsEnd2:
      text = "Please note that some changes you have made maybe require that you restart you PC before they apply.";
      break;
    case wsEnd3: text = "To start over again click \"%1\". To move backward, click \"%2\"."; break;
    case wsCaptionWelcome: text = "Welcome"; break;
    case wsCaptionStep: text = "Step %1 of %2"; break;
    case wsCaptionFinished: text = "Finished"; break;
    case wsCaption: text = "%1 - %2"; break;
    case wsDeleteAsk:
      text = "This command will delete this wizard forever and remove it from your storage device. Are you really "
             "sure you want to do this?";
      break;
    case wsStepError: text = "An error has occured, press \"%1\" to skip this screen."; break;
  }
  return platform::ui::load_res_string({"tnpWizards", id, text});
}
