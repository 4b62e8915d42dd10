// A plugin object stand-in for the binder's tests: plugin "files" are definitions held by the
// test, and their event code is C++ run on the element values.
#pragma once

#include "typelib/tnpEngine_server.h"
#include "platform/com/object.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace runtime_testing {

struct FakePluginFile {
  std::string name;
  tnpEngine::PluginTypeEnum type = tnpEngine::ptypeCheckbox;
  int count = 0;
  std::vector<std::string> texts;         // TEXT 1..6
  std::vector<std::string> data;          // DATA 1..6
  std::vector<std::string> descriptions;  // DESCRIPTION 1..21
  std::string warning;
  bool disabled = false;
  std::function<void(class FakePlugin&)> on_init;
  std::function<void(class FakePlugin&, int para1, int para2)> on_apply;
  std::function<void(class FakePlugin&)> on_unload;
};

class FakePlugin : public platform::com::Object<tnpEngine::IPluginImpl> {
 public:
  std::map<std::string, FakePluginFile> files;  // by upper-cased name
  std::vector<std::string> events;              // "load X", "init", "apply 2 0", "unload", "reset"
  std::vector<platform::com::Variant> values = std::vector<platform::com::Variant>(513);
  std::vector<platform::com::Variant> values_ex = std::vector<platform::com::Variant>(513);
  bool dirty = false;
  bool error = false;
  std::string file_name;
  FakePluginFile current;

  static std::string upper(std::string s) {
    for (char& c : s) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  }
  static void check_index(int i) {
    if (i < 1 || i > 512) throw std::out_of_range("Element index " + std::to_string(i) + " is out of range");
  }
  static std::string at(const std::vector<std::string>& v, int i) {
    return i >= 1 && i <= static_cast<int>(v.size()) ? v[i - 1] : std::string();
  }

  std::string get_FileName() override { return file_name; }
  std::string get_Name() override { return current.name; }
  void Load(const std::string& path) override {
    events.push_back("load " + path);
    file_name = path;
    auto it = files.find(upper(path));
    if (it == files.end()) {
      error = true;
      throw std::runtime_error("Plugin file <" + path + "> not found!");
    }
    error = false;
    current = it->second;
    values.assign(513, {});
    values_ex.assign(513, {});
  }
  void SetUIElement(std::int32_t i, const platform::com::Variant& v) override {
    check_index(i);
    values[i] = v;
    dirty = true;
  }
  platform::com::Variant GetUIElement(std::int32_t i) override {
    check_index(i);
    return values[i];
  }
  void SetUIElementEx(std::int32_t i, const platform::com::Variant& v) override {
    check_index(i);
    values_ex[i] = v;
    dirty = true;
  }
  platform::com::Variant GetUIElementEx(std::int32_t i) override {
    check_index(i);
    return values_ex[i];
  }
  bool get_Disabled() override { return current.disabled; }
  bool Exec(tnpEngine::PluginExecEnum what, const platform::com::Variant& p1, const platform::com::Variant& p2) override {
    if (what == tnpEngine::pexecInit) {
      events.push_back("init");
      if (!current.disabled && current.on_init) current.on_init(*this);
    } else if (what == tnpEngine::pexecApply) {
      events.push_back("apply " + std::to_string(p1.as_i4()) + " " + std::to_string(p2.as_i4()));
      if (current.on_apply) current.on_apply(*this, p1.as_i4(), p2.as_i4());
    } else if (what == tnpEngine::pexecUnload) {
      events.push_back("unload");
      if (current.on_unload) current.on_unload(*this);
    }
    return true;
  }
  tnpEngine::PluginTypeEnum get_PluginType() override { return current.type; }
  std::int32_t get_Count() override { return current.count; }
  std::string Description(std::int32_t i) override {
    if (i < 1 || i > 21) throw std::out_of_range("Description index out of range");
    return at(current.descriptions, i);
  }
  std::string ElementText(std::int32_t i) override { return at(current.texts, i); }
  std::string Data(std::int32_t i) override { return at(current.data, i); }
  bool get_Error() override { return error; }
  void Reset() override {
    events.push_back("reset");
    file_name.clear();
    current = {};
    error = false;
  }
  std::string get_WarningMessage() override { return current.warning; }
  bool get_UIElementsDirty() override { return dirty; }
  void UIElementsDirtyClear() override { dirty = false; }

  // The rest of the interface is not used by the binder.
  bool get_LoadOnlyTypeInfo() override { return {}; }
  void put_LoadOnlyTypeInfo(bool Value) override { (void)Value; }
  std::string get_Copyright() override { return {}; }
  std::string get_Author() override { return {}; }
  std::string Comment(std::int32_t Index) override { (void)Index; return {}; }
  std::string get_PluginMessage() override { return {}; }
  std::string get_Version() override { return {}; }
  bool get_RecordMode() override { return {}; }
  void put_RecordMode(bool Value) override { (void)Value; }
  std::string get_RecordModeBuffer() override { return {}; }
  std::string get_PluginCode() override { return {}; }
  void LaunchEditor() override { }
  std::string get_OSVersion() override { return {}; }
  std::string get_ContactURL() override { return {}; }
  std::string UIPath(std::int32_t Index) override { (void)Index; return {}; }
  bool get_AdminRightsRequired() override { return {}; }
  bool get_RegLoadUser() override { return {}; }
  bool get_RegLoadMachine() override { return {}; }
  bool RegLoadUserStart() override { return {}; }
  bool RegLoadMachineStart() override { return {}; }
  bool RegLoadUserStop() override { return {}; }
  bool RegLoadMachineStop() override { return {}; }
  bool get_RestartRequired() override { return {}; }
  bool get_LogoffRequired() override { return {}; }
  bool get_RegUserChanged() override { return {}; }
  bool get_RegMachineChanged() override { return {}; }
  bool RegLoadUserCheckOrphan() override { return {}; }
  bool RegLoadMachineCheckOrphan() override { return {}; }
};

}  // namespace runtime_testing
