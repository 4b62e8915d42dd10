// The script object on a machine of its own, driven from VBScript through the script control as
// the plugin object drives it: "nqset" added with its members callable without the name.
#pragma once

#include "engine/InnerPlugin.h"
#include "engine/tests/EngineTestSupport.h"
#include "platform/registry/registry.h"
#include "platform/ui/script.h"
#include "script/script_control.h"
#include "testsupport/fake_global_options.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine_test {

class NqsetTest : public ::testing::Test {
 protected:
  NqsetTest() {
    machine.MakeFolder("C:\\Logs");
    machine.MakeFolder("C:\\Backup");
    machine.MakeFolder("C:\\Program Files\\Tarnix Pro\\cfg");
    machine.Write("C:\\Program Files\\Tarnix Pro\\cfg\\system.cfg", "Check=1\r\n");
    options.data->LogfileDir = "C:\\Logs\\";
    pluginOptions->texts["BasePath"] = "C:\\Program Files\\Tarnix Pro\\";
    pluginOptions->texts["RegistryBasePath"] = "Software\\Velmora Systems\\Tarnix Pro";
    pluginOptions->texts["BackupDir"] = "C:\\Backup\\";
    platform::ui::set_script({});
    platform::ui::clear_shown();
    Start(1);
  }
  ~NqsetTest() override {
    Stop();
    platform::ui::clear_script();
    platform::reg_reset_cache();
  }

  // A new plugin's values and script object, the logfile level read at their creation.
  void Start(int logLevel) {
    Stop();
    options.data->LogfileLevel = logLevel;
    pluginOptions->numbers["LogfileLevel"] = logLevel;
    values = std::make_unique<TCommonPluginValues>(pluginOptions);
    nqset = platform::com::make_object<TInnerPlugin>();
    nqset->SetValues(*values);
    control = std::make_unique<script::ScriptControl>();
    control->set_allow_ui(false);
    control->set_use_safe_subset(true);
    control->set_language("VBScript");
    control->reset();
    control->set_timeout(40000);
    control->add_object("nqset", platform::com::ComPtr<platform::com::IDispatch>(nqset.get()), true);
  }
  void Stop() {
    control.reset();
    nqset = nullptr;
    values.reset();
  }

  // Runs the code as an event: "" when it succeeded, else the error's text.
  std::string Run(const std::string& code, bool apply) {
    values->ApplyAllowed = apply;
    std::string error;
    try {
      control->add_code(code);
    } catch (const script::ControlError& e) {
      error = e.what();
    }
    values->ApplyAllowed = false;
    return error;
  }
  std::string Apply(const std::string& code) { return Run(code, true); }
  std::string Init(const std::string& code) { return Run(code, false); }
  // The value of an expression, evaluated outside the apply event.
  platform::com::Variant Eval(const std::string& expression) { return control->eval(expression); }
  std::string EvalText(const std::string& expression) { return platform::com::to_string(Eval(expression)); }

  // VBScript string literal of a text.
  static std::string Q(const std::string& text) {
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
  }

  // The logfile's lines after the banner.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    if (!machine.Exists("C:\\Logs\\tnp.log")) return lines;
    const std::string text = machine.Read("C:\\Logs\\tnp.log");
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }

  TestMachine machine;
  InstalledOptions options;  // what the logfile reads
  // What the plugin's values read of the options.
  platform::com::ComPtr<testsupport::FakeGlobalOptions> pluginOptions =
      platform::com::make_object<testsupport::FakeGlobalOptions>();
  std::unique_ptr<TCommonPluginValues> values;
  platform::com::ComPtr<TInnerPlugin> nqset;
  std::unique_ptr<script::ScriptControl> control;
};

}  // namespace engine_test
