// DllRegisterServer / DllUnregisterServer: the class keys, the type library and its interfaces
// under HKEY_CLASSES_ROOT, written only over entries of our own.
#include "platform/com/library_path.h"
#include "platform/com/server.h"

#include "platform/registry/registry.h"
#include "platform/text.h"

#include <cstdio>
#include <fstream>

namespace platform::com {
namespace {

// The automation marshaler that dual interfaces name as their proxy.
constexpr const char* kAutomationProxy = "{00020424-0000-0000-C000-000000000046}";

std::optional<std::string> read_text(std::string_view subkey, std::string_view name = {}) {
  RegKey key;
  RegValue value;
  if (reg_open_key(HKEY_CLASSES_ROOT, subkey, kKeyQueryValue, key) != kErrorSuccess) return std::nullopt;
  if (reg_query_value(key, name, value) != kErrorSuccess) return std::nullopt;
  return value.as_string();
}

// Writes as one registry batch: the hive is saved once, when the result is taken.
class Writer {
 public:
  void text(const std::string& subkey, std::string_view name, std::string_view value) {
    RegKey key;
    RegError e = reg_create_key(HKEY_CLASSES_ROOT, subkey, kKeyWrite, key);
    if (e == kErrorSuccess) e = reg_set_value(key, name, RegValue::from_string(value));
    if (e != kErrorSuccess) note("HKEY_CLASSES_ROOT\\" + subkey, e);
  }
  void remove_value(const std::string& subkey, std::string_view name) {
    RegKey key;
    if (reg_open_key(HKEY_CLASSES_ROOT, subkey, kKeySetValue, key) != kErrorSuccess) return;
    const RegError e = reg_delete_value(key, name);
    if (e != kErrorSuccess && e != kErrorFileNotFound) note("HKEY_CLASSES_ROOT\\" + subkey, e);
  }
  // Deletes a key with everything below it; a missing key is no failure.
  void remove_tree(const std::string& subkey) {
    RegKey key;
    const RegError open = reg_open_key(HKEY_CLASSES_ROOT, subkey, kKeyRead, key);
    if (open == kErrorFileNotFound) return;
    std::vector<std::string> names;
    if (open != kErrorSuccess || reg_enum_key_names(key, names) != kErrorSuccess) {
      note("HKEY_CLASSES_ROOT\\" + subkey, open);
      return;
    }
    key.reset();
    for (const auto& n : names) remove_tree(subkey + "\\" + n);
    const RegError e = reg_delete_key(HKEY_CLASSES_ROOT, subkey);
    if (e != kErrorSuccess && e != kErrorFileNotFound) note("HKEY_CLASSES_ROOT\\" + subkey, e);
  }
  bool has_subkeys(const std::string& subkey) {
    RegKey key;
    std::vector<std::string> names;
    return reg_open_key(HKEY_CLASSES_ROOT, subkey, kKeyRead, key) == kErrorSuccess &&
           reg_enum_key_names(key, names) == kErrorSuccess && !names.empty();
  }
  void problem(std::string text) { problems_.push_back(std::move(text)); }

  // S_OK, or E_FAIL with every problem as the error description.
  HRESULT result() {
    if (const RegError e = batch_.commit()) note("the registry", e);
    if (problems_.empty()) return S_OK;
    std::string text;
    for (const auto& p : problems_) text += (text.empty() ? "" : "\n") + p;
    set_error_info({text, {}, {}});
    return E_FAIL;
  }

 private:
  void note(const std::string& where, RegError e) {
    const std::string& detail = reg_error_detail();
    problem("Unable to write " + where + " (error " + std::to_string(e) + (detail.empty() ? "" : ": " + detail) + ")");
  }
  RegWriteBatch batch_;
  std::vector<std::string> problems_;
};

// The writes of one registration, checked first and then made together: when one fails, the
// values set so far get their old data back and the keys created so far go again.
class Plan {
 public:
  void text(const std::string& subkey, std::string_view name, std::string_view value) {
    steps_.push_back({subkey, std::string(name), RegValue::from_string(value)});
  }
  void remove_value(const std::string& subkey, std::string_view name) {
    steps_.push_back({subkey, std::string(name), std::nullopt});
  }

  // "" when every write was made, else what failed (the registry left as before).
  std::string apply() {
    for (const Step& s : steps_) {
      if (const std::string failure = make(s); !failure.empty()) {
        undo();
        return failure;
      }
    }
    return {};
  }

 private:
  struct Step {
    std::string subkey;
    std::string name;
    std::optional<RegValue> value;  // none: delete the value
  };
  struct Undo {
    std::string subkey;
    std::string name;
    std::optional<RegValue> old;  // none: the value did not exist
  };

  std::string make(const Step& s) {
    RegKey key;
    if (!s.value) {
      if (reg_open_key(HKEY_CLASSES_ROOT, s.subkey, kKeyQueryValue | kKeySetValue, key) != kErrorSuccess) return {};
      RegValue old;
      if (reg_query_value(key, s.name, old) != kErrorSuccess) return {};
      if (const RegError e = reg_delete_value(key, s.name); e != kErrorSuccess && e != kErrorFileNotFound)
        return failure("HKEY_CLASSES_ROOT\\" + s.subkey, e);
      undo_.push_back({s.subkey, s.name, std::move(old)});
      return {};
    }
    // The missing keys on the way, outermost first, so that undo removes them innermost first.
    std::vector<std::string> missing;
    for (std::string k = s.subkey;;) {
      RegKey probe;
      if (reg_open_key(HKEY_CLASSES_ROOT, k, kKeyQueryValue, probe) == kErrorSuccess) break;
      missing.push_back(k);
      const std::size_t cut = k.rfind('\\');
      if (cut == std::string::npos) break;
      k.resize(cut);
    }
    RegError e = reg_create_key(HKEY_CLASSES_ROOT, s.subkey, kKeyQueryValue | kKeySetValue, key);
    if (e != kErrorSuccess) {
      // A part of the path may have been made before the failure.
      for (const auto& k : missing) created_.push_back(k);
      return failure("HKEY_CLASSES_ROOT\\" + s.subkey, e);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) created_.push_back(*it);
    RegValue old;
    std::optional<RegValue> before;
    if (reg_query_value(key, s.name, old) == kErrorSuccess) before = std::move(old);
    if (before && *before == *s.value) return {};
    e = reg_set_value(key, s.name, *s.value);
    if (e != kErrorSuccess) return failure("HKEY_CLASSES_ROOT\\" + s.subkey, e);
    undo_.push_back({s.subkey, s.name, std::move(before)});
    return {};
  }

  void undo() {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
      RegKey key;
      if (reg_open_key(HKEY_CLASSES_ROOT, it->subkey, kKeySetValue, key) != kErrorSuccess) continue;
      if (it->old) (void)reg_set_value(key, it->name, *it->old);
      else (void)reg_delete_value(key, it->name);
    }
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) (void)reg_delete_key(HKEY_CLASSES_ROOT, *it);
  }

  static std::string failure(const std::string& where, RegError e) {
    const std::string& detail = reg_error_detail();
    return "unable to write " + where + " (error " + std::to_string(e) + (detail.empty() ? "" : ": " + detail) + ")";
  }

  std::vector<Step> steps_;
  std::vector<Undo> undo_;
  std::vector<std::string> created_;
};

bool is_elf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char magic[4] = {};
  return in.read(magic, 4) && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// An entry is ours when it names this library, or a library of this platform (another copy of
// the suite in the machine). Anything else, a Windows program's library above all, stays.
bool is_ours(const std::string& registered, const std::string& library) {
  if (registered.empty() || platform::iequals(registered, library)) return true;
  const auto host = library_host_path(Machine::current(), registered);
  return host && is_elf(*host);
}

std::string version_of(const TypeLibInfo& lib) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%x.%x", unsigned(lib.major), unsigned(lib.minor));
  return buf;
}

std::string folder_of(const std::string& windows) {
  const std::size_t cut = windows.find_last_of('\\');
  return cut == std::string::npos ? windows : windows.substr(0, cut + 1);
}

}  // namespace

HRESULT InprocServer::register_server(const std::filesystem::path& library_file) {
  const auto library = library_windows_path(Machine::current(), library_file);
  if (!library) {
    set_error_info({"The server library is not inside the machine: " + library_file.string(), {}, {}});
    return E_FAIL;
  }
  // Every entry is checked before the first write: an identifier that another program holds
  // leaves the registry as it was, and so does a write that fails part-way (rolled back).
  Plan plan;
  std::vector<std::string> foreign;
  HRESULT refusal = S_OK;
  const std::string where = *library + ": ";
  const std::string libid = library_.libid.to_string();
  const std::string version = version_of(library_);
  const std::string tl = "TypeLib\\" + libid + "\\" + version;

  const auto registered_lib = read_text(tl + "\\0\\win32");
  if (registered_lib && !is_ours(*registered_lib, *library)) {
    foreign.push_back(where + "the type library " + std::string(library_.name) + " " + libid +
                      " is registered by another program: " + *registered_lib);
    refusal = SELFREG_E_TYPELIB;
  }
  plan.text(tl, "", library_.help);
  plan.text(tl + "\\0\\win32", "", *library);
  plan.text(tl + "\\FLAGS", "", "0");
  plan.text(tl + "\\HELPDIR", "", folder_of(*library));
  for (const InterfaceInfo& i : library_.interfaces) {
    const std::string key = "Interface\\" + i.iid.to_string();
    const auto owner = read_text(key + "\\TypeLib");
    if (owner && !platform::iequals(*owner, libid)) {
      foreign.push_back(where + "the interface " + std::string(i.name) + " " + i.iid.to_string() +
                        " belongs to another type library: " + *owner);
      refusal = SELFREG_E_TYPELIB;
      continue;
    }
    plan.text(key, "", i.name);
    plan.text(key + "\\ProxyStubClsid32", "", kAutomationProxy);
    plan.text(key + "\\TypeLib", "", libid);
    plan.text(key + "\\TypeLib", "Version", version);
  }

  for (const ServerClass& sc : classes_) {
    const ClassInfo& c = *sc.info;
    if (c.instancing == Instancing::Internal) continue;
    const std::string id = c.clsid.to_string();
    const std::string key = "CLSID\\" + id;
    const auto registered = read_text(key + "\\InprocServer32");
    if (registered && !is_ours(*registered, *library)) {
      foreign.push_back(where + "the class " + std::string(c.name) + " " + id + " is registered by another program: " +
                        *registered);
      refusal = SELFREG_E_CLASS;
      continue;
    }
    const std::string progid = std::string(library_.name) + "." + std::string(c.name);
    const auto progid_owner = read_text(progid + "\\CLSID");
    if (progid_owner && !platform::iequals(*progid_owner, id)) {
      foreign.push_back(where + "the name " + progid + " of the class " + std::string(c.name) + " " + id +
                        " belongs to another class: " + *progid_owner);
      refusal = SELFREG_E_CLASS;
      continue;
    }
    plan.text(key, "", c.help.empty() ? c.name : c.help);
    plan.text(key + "\\InprocServer32", "", *library);
    if (c.threading == Threading::Apartment) plan.text(key + "\\InprocServer32", "ThreadingModel", "Apartment");
    else plan.remove_value(key + "\\InprocServer32", "ThreadingModel");
    plan.text(key + "\\TypeLib", "", libid);
    plan.text(key + "\\Version", "", version);
    plan.text(key + "\\ProgID", "", progid);
    plan.text(progid, "", c.help.empty() ? c.name : c.help);
    plan.text(progid + "\\CLSID", "", id);
  }
  if (!foreign.empty()) {
    std::string text;
    for (const auto& f : foreign) text += (text.empty() ? "" : "\n") + f;
    set_error_info({text, {}, {}});
    return refusal;
  }
  // One batch: the hive is saved once, with all of the server's entries or (undone) none.
  RegWriteBatch batch;
  if (std::string failure = plan.apply(); !failure.empty()) {
    (void)batch.commit();
    set_error_info({where + failure, {}, {}});
    return E_FAIL;
  }
  if (batch.commit() != kErrorSuccess) {
    set_error_info({where + "unable to save the registry: " + reg_error_detail(), {}, {}});
    return E_FAIL;
  }
  return S_OK;
}

HRESULT InprocServer::unregister_server(const std::filesystem::path& library_file) {
  const auto library = library_windows_path(Machine::current(), library_file);
  if (!library) {
    set_error_info({"The server library is not inside the machine: " + library_file.string(), {}, {}});
    return E_FAIL;
  }
  Writer w;
  for (const ClassInfo& c : library_.classes) {
    if (c.instancing == Instancing::Internal) continue;
    const std::string id = c.clsid.to_string();
    const std::string key = "CLSID\\" + id;
    const auto registered = read_text(key + "\\InprocServer32");
    if (!registered || !platform::iequals(*registered, *library)) continue;
    const std::string progid = std::string(library_.name) + "." + std::string(c.name);
    const auto progid_owner = read_text(progid + "\\CLSID");
    if (progid_owner && platform::iequals(*progid_owner, id)) w.remove_tree(progid);
    w.remove_tree(key);
  }
  const std::string libid = library_.libid.to_string();
  const std::string lib_key = "TypeLib\\" + libid;
  const auto registered_lib = read_text(lib_key + "\\" + version_of(library_) + "\\0\\win32");
  if (registered_lib && platform::iequals(*registered_lib, *library)) {
    w.remove_tree(lib_key + "\\" + version_of(library_));
    if (!w.has_subkeys(lib_key)) w.remove_tree(lib_key);
    for (const InterfaceInfo& i : library_.interfaces) {
      const std::string key = "Interface\\" + i.iid.to_string();
      const auto owner = read_text(key + "\\TypeLib");
      if (owner && platform::iequals(*owner, libid)) w.remove_tree(key);
    }
  }
  return w.result();
}

}  // namespace platform::com
