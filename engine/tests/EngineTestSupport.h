// Shared fixtures of the engine tests: a private temporary folder and an options double.
#pragma once

#include "engine/EngineOptions.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

namespace engine_test {

class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tnp-engine-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::string file(std::string_view name) const { return (path_ / name).string(); }
  // The folder as the engine's options name folders: with a trailing separator.
  [[nodiscard]] std::string folder() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the settings library and cfg\system.cfg would answer; tests change it between calls.
struct OptionsData {
  int LogfileLevel = 1;
  std::string LogfileDir;
  std::string BackupDir = "C:\\Backup\\";
  std::string BasePath = "C:\\Program Files\\Tarnix Pro\\";
  std::string RegistryBasePath = "Software\\Velmora Systems\\Tarnix Pro";
  std::map<std::string, std::string, std::less<>> SystemCfg = {
      {"LogFile_Current", "tnp.log"}, {"LogFile_Archive", "tnp-archive.log"}, {"Logfile_MAX_SIZE", "100000"}};
  int Created = 0;  // options sources made so far
};

class FakeOptions : public IEngineOptions {
 public:
  explicit FakeOptions(std::shared_ptr<OptionsData> data) : data_(std::move(data)) {}
  int LogfileLevel() override { return data_->LogfileLevel; }
  std::string LogfileDir() override { return data_->LogfileDir; }
  std::string BackupDir() override { return data_->BackupDir; }
  std::string BasePath() override { return data_->BasePath; }
  std::string RegistryBasePath() override { return data_->RegistryBasePath; }
  std::string SystemCfgValue(std::string_view key) override {
    const auto it = data_->SystemCfg.find(key);
    return it == data_->SystemCfg.end() ? std::string() : it->second;
  }

 private:
  std::shared_ptr<OptionsData> data_;
};

// Installs the double for the life of the object.
class InstalledOptions {
 public:
  InstalledOptions() : data(std::make_shared<OptionsData>()) {
    SetEngineOptionsFactory([d = data]() -> std::unique_ptr<IEngineOptions> {
      ++d->Created;
      return std::make_unique<FakeOptions>(d);
    });
  }
  ~InstalledOptions() { SetEngineOptionsFactory(nullptr); }
  std::shared_ptr<OptionsData> data;
};

}  // namespace engine_test
