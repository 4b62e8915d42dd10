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
  Writer w;
  const std::string libid = library_.libid.to_string();
  const std::string version = version_of(library_);
  const std::string tl = "TypeLib\\" + libid + "\\" + version;

  const auto registered_lib = read_text(tl + "\\0\\win32");
  const bool lib_ours = !registered_lib || is_ours(*registered_lib, *library);
  if (!lib_ours) {
    w.problem("The type library " + libid + " is registered by another program: " + *registered_lib);
  } else {
    w.text(tl, "", library_.help);
    w.text(tl + "\\0\\win32", "", *library);
    w.text(tl + "\\FLAGS", "", "0");
    w.text(tl + "\\HELPDIR", "", folder_of(*library));
    for (const InterfaceInfo& i : library_.interfaces) {
      const std::string key = "Interface\\" + i.iid.to_string();
      const auto owner = read_text(key + "\\TypeLib");
      if (owner && !platform::iequals(*owner, libid)) {
        w.problem("The interface " + i.iid.to_string() + " belongs to another type library: " + *owner);
        continue;
      }
      w.text(key, "", i.name);
      w.text(key + "\\ProxyStubClsid32", "", kAutomationProxy);
      w.text(key + "\\TypeLib", "", libid);
      w.text(key + "\\TypeLib", "Version", version);
    }
  }

  for (const ServerClass& sc : classes_) {
    const ClassInfo& c = *sc.info;
    if (c.instancing == Instancing::Internal) continue;
    const std::string id = c.clsid.to_string();
    const std::string key = "CLSID\\" + id;
    const auto registered = read_text(key + "\\InprocServer32");
    if (registered && !is_ours(*registered, *library)) {
      w.problem("The class " + std::string(c.name) + " " + id + " is registered by another program: " + *registered);
      continue;
    }
    const std::string progid = std::string(library_.name) + "." + std::string(c.name);
    const auto progid_owner = read_text(progid + "\\CLSID");
    w.text(key, "", c.help.empty() ? c.name : c.help);
    w.text(key + "\\InprocServer32", "", *library);
    if (c.threading == Threading::Apartment) w.text(key + "\\InprocServer32", "ThreadingModel", "Apartment");
    else w.remove_value(key + "\\InprocServer32", "ThreadingModel");
    w.text(key + "\\TypeLib", "", libid);
    w.text(key + "\\Version", "", version);
    if (progid_owner && !platform::iequals(*progid_owner, id)) {
      w.problem("The name " + progid + " belongs to another class: " + *progid_owner);
      continue;
    }
    w.text(key + "\\ProgID", "", progid);
    w.text(progid, "", c.help.empty() ? c.name : c.help);
    w.text(progid + "\\CLSID", "", id);
  }
  return w.result();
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
