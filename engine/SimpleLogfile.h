// The engine's logfile: one append-only text file per installation, written by every logfile
// object of a process through one shared writer.
#pragma once

#include "engine/NQSimpleLogfile.h"
#include "platform/com/object.h"
#include "platform/locale.h"
#include "typelib/tnpEngine_server.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// Date and time as the user's short date and long time formats show them, joined by a blank.
[[nodiscard]] std::string tnpFormatLogDateTime(const platform::Locale& Locale, const std::tm& Time);

// The process-wide line writer.
class TSimpleLogfileInternal {
 public:
  // Archives the current file when it has reached SizeLimit, then opens it for appending. Every
  // failure leaves the writer without a file; its lines are then lost.
  void OpenRotatedLogfile(std::string Folder, std::string_view CurrentName,
                          std::string_view ArchiveName, std::int64_t SizeLimit);
  void WriteText(std::string_view Text);

  void WritePluginApplied(std::string_view FileName, std::string_view PluginPath);
  void WritePluginError(std::string_view FileName, std::string_view ErrMessage);
  void WriteWizardStart(std::string_view Name);
  void WriteWizardEnd(std::string_view Name);
  void WriteAction(std::string_view ActionText);
  void WriteStartRegLoadUser(std::string_view FileName);
  void WriteStopRegLoadUser();
  void WriteStartRegLoadMachine(std::string_view SoftwareFilename, std::string_view SystemFilename);
  void WriteStopRegLoadMachine();

 private:
  TNQSimpleLogfile file_;
};

// The engine's SimpleLogfile class. Creating an object reads the log level; releasing the last
// one of the process closes the file, and the next entry starts anew.
class TSimpleLogfile : public platform::com::Object<tnpEngine::ISimpleLogfileImpl> {
 public:
  // Raises when the settings library cannot be created.
  TSimpleLogfile();
  ~TSimpleLogfile() override;

  void AddPluginApplied(const std::string& FileName, const std::string& PluginPath) override;
  void AddWizardStart(const std::string& WizardName) override;
  void AddWizardEnd(const std::string& WizardName) override;
  void AddPluginError(const std::string& FileName, const std::string& ErrMessage) override;
  void AddAction(const std::string& ActionText) override;
  void AddStartRegLoadUser(const std::string& HiveFileName) override;
  void AddStopRegLoadUser() override;
  void AddStartRegLoadMachine(const std::string& SoftwareFilename,
                              const std::string& SystemFilename) override;
  void AddStopRegLoadMachine() override;

  // The process-wide level as last read.
  [[nodiscard]] static int CurrentLogLevel();

 private:
  template <class Write>
  void Entry(int MinimumLevel, Write&& write);
  void EnsureLogStarted();

  bool started_ = false;
};
