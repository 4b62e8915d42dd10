#include "engine/PluginSearch.h"

#include "platform/text.h"

TPluginSearch::TPluginSearch() : plugins_(platform::com::make_object<TPlugins>()) {}

void TPluginSearch::ClearResults() {
  resultFilename_.clear();
  resultFilenameFull_.clear();
  resultBlockname_.clear();
  resultText_.clear();
}

std::int32_t TPluginSearch::StartSearch(const std::string& Qry) {
  position_ = 1;
  // Folded as FindInHeader folds the header values, so "Öffnen" finds "Öffnen der Datei".
  query_ = platform::to_lower(Qry);
  ClearResults();
  folder_ = CreateItemOptions()->PluginDir();
  plugins_->Read();
  return plugins_->get_Count();
}

bool TPluginSearch::NextItem() {
  ClearResults();
  const std::string name = plugins_->Item(position_);
  const std::string fullName = folder_ + name;
  reader_.LoadFile(fullName, false);
  std::string key;
  std::string snippet;
  const bool hit = reader_.FindInHeader(query_, key, snippet);
  if (hit) {
    resultFilename_ = name;
    resultFilenameFull_ = fullName;
    resultBlockname_ = std::move(key);
    resultText_ = std::move(snippet);
  }
  ++position_;
  return hit;
}
