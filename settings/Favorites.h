// TFavorites: the user's favourite plugins, each a display name and a plugin file, kept in the
// registry list of "Favorites-Section"; an empty list is filled at creation from the
// installation's default favourites.
#pragma once

#include "settings/SimpleRegValList.h"
#include "typelib/tnpSettings_server.h"

class TFavorites : public platform::com::Object<tnpSettings::IFavoritesImpl> {
 public:
  TFavorites();

  std::int32_t get_Count() override;
  std::string ItemName(std::int32_t Index) override;
  std::string ItemFileName(std::int32_t Index) override;
  void Delete(std::int32_t Index) override;
  void Update(std::int32_t Index, const std::string& Name, const std::string& FileName) override;
  void Add(const std::string& Name, const std::string& FileName) override;
  bool MovePosition(std::int32_t Index, tnpSettings::MovePositionEnum Direction) override;

 private:
  TSimpleRegValList list_;
};
