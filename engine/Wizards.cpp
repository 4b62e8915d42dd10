#include "engine/Wizards.h"

TWizards::TWizards() : TWizards(CreateItemOptions()) {}

TWizards::TWizards(std::unique_ptr<IItemOptions> Options)
    : options_(std::move(Options)),
      files_(options_->WizardDir(), options_->SystemCfgValue(scpFilesWizardsSpec)) {}
