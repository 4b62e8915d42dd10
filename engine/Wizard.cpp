#include "engine/Wizard.h"

TWizard::TWizard()
    : logfile_(platform::com::make_object<TSimpleLogfile>()), options_(CreateItemOptions()) {}

bool TWizard::Exec(tnpEngine::WizardExecEnum What, const platform::com::Variant&, const platform::com::Variant&) {
  if (What == tnpEngine::wexecInit) logfile_->AddWizardStart(file_.FileName);
  else if (What == tnpEngine::wexecUnload) logfile_->AddWizardEnd(file_.FileName);
  return true;
}
