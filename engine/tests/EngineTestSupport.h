// Shared fixtures of the engine tests: a machine of their own and an options double.
#pragma once

#include "engine/EngineOptions.h"
#include "testsupport/temp_machine.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine_test {

// A machine of its own in a temporary folder; tests name files by Windows paths on its C:.
class TestMachine : public testsupport::TempMachine {
 public:
  // The host file of a path "C:\\..." of this machine.
  [[nodiscard]] std::filesystem::path Host(std::string_view windowsPath) const {
    std::string rest(windowsPath.substr(3));
    for (char& ch : rest)
      if (ch == '\\') ch = '/';
    return c() / rest;
  }
  void Write(std::string_view windowsPath, std::string_view bytes) const {
    write(Host(windowsPath), std::string(bytes));
  }
  [[nodiscard]] std::string Read(std::string_view windowsPath) const { return read(Host(windowsPath)); }
  [[nodiscard]] bool Exists(std::string_view windowsPath) const {
    return std::filesystem::exists(Host(windowsPath));
  }
  void MakeFolder(std::string_view windowsPath) const {
    std::filesystem::create_directories(Host(windowsPath));
  }
  // Copies a sample of testdata/engine/ to C:\data\ and answers its Windows path.
  [[nodiscard]] std::string Sample(std::string_view name) const {
    const std::string windowsPath = "C:\\data\\" + std::string(name);
    Write(windowsPath, read(std::filesystem::path(TNP_SOURCE_DIR "/testdata/engine") / name));
    return windowsPath;
  }
};

// What the settings library and cfg\system.cfg would answer; tests change it between calls.
struct OptionsData {
  int LogfileLevel = 1;
  std::string LogfileDir;
  std::map<SystemCfgPropertyEnum, std::string> SystemCfg = {{scpLogfileCurrentFilename, "tnp.log"},
                                                           {scpLogfileArchiveFilename, "tnp-archive.log"},
                                                           {scpLogfileMaxSize, "100000"}};
  int Created = 0;  // options sources made so far
  int LogfileLevelAsked = 0;
};

class FakeOptions : public IEngineOptions {
 public:
  explicit FakeOptions(std::shared_ptr<OptionsData> data) : data_(std::move(data)) {}
  int LogfileLevel() override {
    ++data_->LogfileLevelAsked;
    return data_->LogfileLevel;
  }
  std::string LogfileDir() override { return data_->LogfileDir; }
  std::string SystemCfgValue(SystemCfgPropertyEnum key) override {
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
