// Creation by class identifier: HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32 names the library.
#include "platform/com/library_path.h"
#include "platform/com/server.h"

#include "platform/path.h"
#include "platform/registry/registry.h"
#include "platform/system.h"

#include <dlfcn.h>

#include <fstream>
#include <map>
#include <mutex>

namespace platform::com {
namespace {

HRESULT fail_with(HRESULT hr, std::string text) {
  set_error_info({std::move(text), {}, {}});
  return hr;
}

// A Windows program or library begins with "MZ"; this platform cannot load it.
bool is_windows_binary(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char magic[2] = {};
  return in.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

struct LoadedLibraries {
  std::mutex mutex;
  std::map<std::filesystem::path, void*> handles;  // kept for the life of the process
};

LoadedLibraries& loaded() {
  static LoadedLibraries* libraries = new LoadedLibraries;  // outlives every static object
  return *libraries;
}

}  // namespace

namespace {

// Loads the library (once per process) and asks its factory for the class.
HRESULT create_from(const std::filesystem::path& host, const std::string& windows, const Guid& clsid, const Guid& iid,
                    void** out) {
  const std::string id = clsid.to_string();
  void* handle = nullptr;
  {
    LoadedLibraries& libs = loaded();
    std::lock_guard lock(libs.mutex);
    auto it = libs.handles.find(host);
    if (it != libs.handles.end()) {
      handle = it->second;
    } else {
      handle = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle) {
        const char* why = dlerror();
        return fail_with(HRESULT_MOD_NOT_FOUND, "Unable to load " + windows + ": " + (why ? why : "unknown error"));
      }
      libs.handles.emplace(host, handle);
    }
  }
  auto get_class_object = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
  if (!get_class_object)
    return fail_with(CO_E_ERRORINDLL, "The library " + windows + " has no entry DllGetClassObject");

  ComPtr<IClassFactory> factory;
  clear_error_info();
  HRESULT hr = get_class_object(&clsid, &IID_IClassFactory, factory.put_void());
  if (failed(hr)) {
    auto info = take_error_info();
    if (!info) return fail_with(hr, hresult_text(hr) + ": " + id);
    set_error_info(std::move(*info));
    return hr;
  }
  if (!factory) return fail_with(E_POINTER, "The library " + windows + " handed out no class factory for " + id);
  return factory->create_instance(nullptr, iid, out);
}

}  // namespace

HRESULT create_instance(const Guid& clsid, const Guid& iid, void** out) {
  return create_instance(clsid, iid, out, {});
}

HRESULT create_instance(const Guid& clsid, const Guid& iid, void** out, std::string_view shipped_library) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const std::string id = clsid.to_string();
  RegKey key;
  RegValue value;
  if (reg_open_key(HKEY_CLASSES_ROOT, "CLSID\\" + id + "\\InprocServer32", kKeyQueryValue, key) != kErrorSuccess ||
      reg_query_value(key, "", value) != kErrorSuccess || value.as_string().empty())
    return fail_with(REGDB_E_CLASSNOTREG, "Class not registered: " + id);
  const std::string windows = value.as_string();

  const Machine& machine = Machine::current();
  const auto host = library_host_path(machine, windows);
  std::string unusable;
  if (!host)
    unusable = "Class " + id + " is registered with a library that is missing or outside this machine: " + windows;
  // Entries of Windows programs in a Wine prefix are passed over.
  else if (is_windows_binary(*host))
    unusable = "Class " + id + " is registered with a Windows library, which this platform cannot load: " + windows;
  if (unusable.empty()) return create_from(*host, windows, clsid, iid, out);

  // A class the suite ships comes from its own library beside the running program, whatever
  // the machine registers under its identifier (a Wine prefix registers its own Script Control).
  if (!shipped_library.empty()) {
    const std::string program = program_file();
    if (!program.empty()) {
      const std::string own = folder_part(program) + std::string(shipped_library);
      if (const auto own_host = library_host_path(machine, own); own_host && !is_windows_binary(*own_host))
        return create_from(*own_host, own, clsid, iid, out);
    }
  }
  return fail_with(REGDB_E_CLASSNOTREG, unusable);
}

}  // namespace platform::com
