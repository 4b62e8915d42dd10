// The wizard object: the header of one wizard file, and the wizard's start and end in the
// logfile.
#pragma once

#include "engine/Plugins.h"
#include "engine/SimpleLogfile.h"
#include "engine/WizardFile.h"

class TWizard : public platform::com::Object<tnpEngine::IWizardImpl> {
 public:
  // Raises when the settings library cannot be created.
  TWizard();

  std::string get_FileName() override { return file_.FileName; }
  std::string get_UIPath() override { return file_.UIPath; }
  std::string get_Name() override { return file_.Name; }
  // A bare name that does not exist as given is looked for in the wizard folder.
  void Load(const std::string& Path) override { file_.Load(Path, options_->WizardDir()); }
  void Reset() override { file_.Reset(); }
  std::string get_Copyright() override { return file_.Copyright; }
  std::string get_Author() override { return file_.Author; }
  std::string get_Version() override { return file_.Version; }
  std::string Comment(std::int32_t Idx) override { return file_.GetComment(Idx); }
  std::int32_t get_Count() override { return file_.Count; }
  std::string Welcome(std::int32_t Idx) override { return file_.GetWelcome(Idx); }
  std::string Plugin(std::int32_t Idx) override { return file_.GetPlugin(Idx); }
  // wexecInit logs the wizard's start, wexecUnload its end; the parameters are not used. Neither
  // loads nor checks anything, so a wizard object without a file logs an empty name.
  bool Exec(tnpEngine::WizardExecEnum What, const platform::com::Variant& Param1,
            const platform::com::Variant& Param2) override;
  std::string get_ContactURL() override { return file_.ContactURL; }

  [[nodiscard]] const TWizardFile& File() const { return file_; }

 private:
  TWizardFile file_;
  platform::com::ComPtr<TSimpleLogfile> logfile_;
  std::unique_ptr<IItemOptions> options_;
};
