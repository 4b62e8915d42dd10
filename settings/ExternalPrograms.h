// TExternalPrograms: the programs of the main window's programs menu, each a display name and a
// program, kept in the registry list of "Tools-Section". An empty list is filled at creation
// from the installation's default list, filtered by OS string, nameless rows named from the
// program-name translation file.
#pragma once

#include "settings/SimpleRegValList.h"
#include "typelib/tnpSettings_server.h"

class TExternalPrograms : public platform::com::Object<tnpSettings::IExternalProgramsImpl> {
 public:
  TExternalPrograms();

  std::int32_t get_Count() override;
  std::string ItemName(std::int32_t Index) override;
  std::string ItemEXE(std::int32_t Index) override;
  void Update(std::int32_t Index, const std::string& Name, const std::string& Program) override;
  void Add(const std::string& Name, const std::string& Program) override;
  void Delete(std::int32_t Index) override;
  bool MovePosition(std::int32_t Index, tnpSettings::MovePositionEnum Direction) override;

 private:
  void FillDefaults();

  TSimpleRegValList list_;
};
