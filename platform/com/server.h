// In-process servers: shared libraries exporting DllGetClassObject, DllCanUnloadNow,
// DllRegisterServer and DllUnregisterServer; creation by class identifier through
// HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32 of the machine's registry.
//
// A server library describes its classes in typelib/<name>.tlib, derives each class from
// platform::com::Object<IXxxImpl> (generated), and lists them once:
//   platform::com::InprocServer& server() {
//     static platform::com::InprocServer s(tnpEngine::type_library(), tnpEngine::server_counters(),
//         {platform::com::server_class<TPlugin>(tnpEngine::type_library(), tnpEngine::CLSID_Plugin)});
//     return s;
//   }
//   TNP_COM_SERVER_EXPORTS(server())
// Clients create the classes with the generated wrappers (tnpEngine::CoPlugin::Create()).
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/com/typelib.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace platform::com {

constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);
constexpr HRESULT HRESULT_MOD_NOT_FOUND = static_cast<HRESULT>(0x8007007E);  // ERROR_MOD_NOT_FOUND

// The exports of a server library, as a client finds them with dlsym.
using DllGetClassObjectFn = HRESULT (*)(const Guid* clsid, const Guid* iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

// Creates the class registered under `clsid` and asks for `iid`. REGDB_E_CLASSNOTREG when the
// machine has no usable InprocServer32 entry (none, a Windows library, a path outside the
// machine); the failure's text is left as error information.
[[nodiscard]] HRESULT create_instance(const Guid& clsid, const Guid& iid, void** out);
// The same for a class that the suite ships in the library file `shipped_library`: when the machine
// registers the identifier with a library this platform cannot use (a Windows program's, or a
// missing file), the class comes from that library in the running program's own folder.
// An identifier that is not registered at all still fails.
[[nodiscard]] HRESULT create_instance(const Guid& clsid, const Guid& iid, void** out, std::string_view shipped_library);

// create_instance for interface I; a failure raises ComError with its text.
template <class I>
[[nodiscard]] ComPtr<I> create(const Guid& clsid) {
  ComPtr<I> p;
  check(create_instance(clsid, I::iid(), p.put_void()));
  return p;
}
template <class I>
[[nodiscard]] ComPtr<I> create(const Guid& clsid, std::string_view shipped_library) {
  ComPtr<I> p;
  check(create_instance(clsid, I::iid(), p.put_void(), shipped_library));
  return p;
}

[[nodiscard]] const ClassInfo* require_class(const TypeLibInfo& library, const Guid& clsid);

// Makes a new object of class T for a class factory: its interface `iid`, or the failure of
// T's constructor as HRESULT and error information.
template <class T>
HRESULT create_object(const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    ComPtr<T> object = make_object<T>();
    return object->query_interface(iid, out);
  } catch (...) {
    return current_exception_to_hresult(iid);
  }
}

// One class the server offers: its entry in the type library and how an object is made.
struct ServerClass {
  const ClassInfo* info;
  HRESULT (*create)(const Guid& iid, void** out);
};

// The entry for class T under `clsid` of `library`; aborts when the library lacks the class
// (a mistake in the server's own table).
template <class T>
[[nodiscard]] ServerClass server_class(const TypeLibInfo& library, const Guid& clsid) {
  return {require_class(library, clsid), &create_object<T>};
}

// The COM server object of one library: its class factories, counters and registration.
class InprocServer {
 public:
  InprocServer(const TypeLibInfo& library, ServerCounters& counters, std::vector<ServerClass> classes);
  ~InprocServer();
  InprocServer(const InprocServer&) = delete;
  InprocServer& operator=(const InprocServer&) = delete;

  // The factory of `clsid` asked for `iid`: E_NOINTERFACE when it lacks it, and
  // CLASS_E_CLASSNOTAVAILABLE with a null result when the library has no such class. Internal
  // classes have factories too; only the registry leaves them out.
  HRESULT get_class_object(const Guid& clsid, const Guid& iid, void** out);
  // S_OK when no object lives and no factory is locked, else S_FALSE.
  [[nodiscard]] HRESULT can_unload_now() const;
  // Records the type library and every class of this server except the internal ones, with
  // `library_file` as the server. All or nothing: when another program holds one of the
  // identifiers, nothing is written and the result is SELFREG_E_CLASS (a class or its name) or
  // SELFREG_E_TYPELIB (the library or an interface); a write that fails is undone (E_FAIL). The
  // error information names the library file and each class or interface.
  HRESULT register_server(const std::filesystem::path& library_file);
  // Removes the entries that name `library_file`, and only those. S_OK or E_FAIL.
  HRESULT unregister_server(const std::filesystem::path& library_file);

  [[nodiscard]] const TypeLibInfo& library() const { return library_; }

 private:
  class Factory;
  const TypeLibInfo& library_;
  ServerCounters& counters_;
  std::vector<ServerClass> classes_;
  std::vector<std::unique_ptr<Factory>> factories_;
};

// The file of the loaded library that holds `address` (dladdr).
[[nodiscard]] std::filesystem::path module_file_of(const void* address);

}  // namespace platform::com

// Defines the four exports of a server library; `server` is an expression giving its
// InprocServer (a function-local static, so it exists before the first call).
#define TNP_COM_SERVER_EXPORTS(server)                                                           \
  extern "C" __attribute__((visibility("default"))) platform::com::HRESULT DllGetClassObject(    \
      const platform::com::Guid* clsid, const platform::com::Guid* iid, void** out) {            \
    if (!clsid || !iid) return platform::com::E_POINTER;                                         \
    return (server).get_class_object(*clsid, *iid, out);                                         \
  }                                                                                              \
  extern "C" __attribute__((visibility("default"))) platform::com::HRESULT DllCanUnloadNow() {   \
    return (server).can_unload_now();                                                            \
  }                                                                                              \
  extern "C" __attribute__((visibility("default"))) platform::com::HRESULT DllRegisterServer() { \
    return (server).register_server(                                                             \
        platform::com::module_file_of(reinterpret_cast<const void*>(&DllRegisterServer)));       \
  }                                                                                              \
  extern "C" __attribute__((visibility("default"))) platform::com::HRESULT                       \
  DllUnregisterServer() {                                                                        \
    return (server).unregister_server(                                                           \
        platform::com::module_file_of(reinterpret_cast<const void*>(&DllUnregisterServer)));     \
  }
