// The header search: one plugin file per call, at most one hit per file (the first header line
// whose value holds the text), with its key and a snippet around the hit.
#pragma once

#include "engine/NQPlugin.h"
#include "engine/Plugins.h"

class TPluginSearch : public platform::com::Object<tnpEngine::IPluginSearchImpl> {
 public:
  // Raises when the settings library cannot be created or the Windows version is unknown.
  TPluginSearch();

  // Lists the plugin folder anew and answers the number of plugin files.
  std::int32_t StartSearch(const std::string& Qry) override;
  // Searches the next file; a position beyond the list or a file that cannot be opened fails,
  // and the position then stays.
  bool NextItem() override;
  std::string get_ResultFilename() override { return resultFilename_; }
  std::string get_ResultBlockname() override { return resultBlockname_; }
  std::string get_ResultText() override { return resultText_; }
  std::string get_ResultFilenameFull() override { return resultFilenameFull_; }

 private:
  void ClearResults();

  std::string query_;
  int position_ = 0;
  std::string folder_;
  std::string resultFilename_;
  std::string resultFilenameFull_;
  std::string resultBlockname_;
  std::string resultText_;
  platform::com::ComPtr<TPlugins> plugins_;
  TNQPlugin reader_;
};
