// TExecuter: how the programs and documents of the suite are started. A start kind (ExecType)
// or a command-line switch (Parameter1) resolves to what is to be opened (CommandLine) and the
// switch handed to it; nothing is started here.
#pragma once

#include "typelib/tnpSettings_server.h"

#include <string>

class TExecuter : public platform::com::Object<tnpSettings::IExecuterImpl> {
 public:
  TExecuter();

  std::int32_t get_ExecType() override { return exec_type_; }
  void put_ExecType(std::int32_t Value) override;
  std::string get_CommandLine() override { return command_line_; }
  void put_CommandLine(const std::string& Value) override { command_line_ = Value; }
  std::string get_Parameter1() override { return parameter1_; }
  void put_Parameter1(const std::string& Value) override;

 private:
  void Resolve(std::int32_t& kind, std::string& target, std::string& switch_text) const;

  std::int32_t exec_type_ = 0;
  std::string command_line_;
  std::string parameter1_;
  std::string base_path_;
  std::string language_ = "EN";
  std::string exe_start_, exe_wizard_, exe_ui_, exe_info_, exe_exec_, exe_config_, exe_update_, bartpe_exec_;
  std::string help_file_, readme_file_, license_file_;
  std::string partnersite1_, partnersite2_, tips_tricks_, tips_tricks_update_;
  std::string web_homepage_, web_support_, web_forum_;
};
