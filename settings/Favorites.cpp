#include "settings/Favorites.h"

#include "common/NQMultiValueList.h"
#include "common/tnpTools.h"

TFavorites::TFavorites()
    : list_(tnpGetSystemCfgProp(scpRegSoftCompany), tnpGetSystemCfgProp(scpRegSoftProduct),
            tnpGetSystemCfgProp(scpFavoritesSection)) {
  if (list_.Count() != 0) return;
  TNQMultiValueList defaults;
  defaults.LoadFromIni(tnpGetBasePath() + tnpGetSystemCfgProp(scpFavoritesFilename),
                       tnpGetSystemCfgProp(scpFavoritesSection));
  for (int row = 0; row < defaults.Count(); ++row)
    list_.Add(defaults.GetItemValue(row, 0), defaults.GetItemValue(row, 1));
}

std::int32_t TFavorites::get_Count() { return list_.Count(); }
std::string TFavorites::ItemName(std::int32_t Index) { return list_.GetPart(Index, 1); }
std::string TFavorites::ItemFileName(std::int32_t Index) { return list_.GetPart(Index, 2); }
void TFavorites::Delete(std::int32_t Index) { list_.Delete(Index); }
void TFavorites::Update(std::int32_t Index, const std::string& Name, const std::string& FileName) {
  list_.Update(Index, Name, FileName);
}
void TFavorites::Add(const std::string& Name, const std::string& FileName) { list_.Add(Name, FileName); }
bool TFavorites::MovePosition(std::int32_t Index, tnpSettings::MovePositionEnum Direction) {
  return list_.Move(Index, Direction == tnpSettings::posmovUp);
}
