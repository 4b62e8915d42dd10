#include "platform/com/server.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace platform::com {

// One factory per class; it lives as long as its server object and counts only locks, as the
// library's own objects (not references to factories) keep a server loaded.
class InprocServer::Factory final : public IClassFactory {
 public:
  Factory(const ServerClass& cls, ServerCounters& counters) : class_(cls), counters_(counters) {}

  HRESULT query_interface(const Guid& iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) return hand_out(static_cast<IClassFactory*>(this), out);
    *out = nullptr;
    return E_NOINTERFACE;
  }
  std::uint32_t add_ref() override { return ++refs_; }
  std::uint32_t release() override { return --refs_; }

  HRESULT create_instance(IUnknown* outer, const Guid& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!class_.create) {
      set_error_info({"The class " + std::string(class_.info->name) + " is not available in this library", {}, iid});
      return CLASS_E_CLASSNOTAVAILABLE;
    }
    return class_.create(iid, out);
  }
  HRESULT lock_server(bool lock) override {
    if (lock) ++counters_.locks;
    else if (counters_.locks.fetch_sub(1) <= 0) ++counters_.locks;  // an unlock without lock
    return S_OK;
  }

  [[nodiscard]] const Guid& clsid() const { return class_.info->clsid; }

 private:
  ServerClass class_;
  ServerCounters& counters_;
  std::atomic<std::uint32_t> refs_{0};
};

InprocServer::InprocServer(const TypeLibInfo& library, ServerCounters& counters,
                           std::vector<ServerClass> classes)
    : library_(library), counters_(counters), classes_(std::move(classes)) {
  for (const ServerClass& c : classes_) factories_.push_back(std::make_unique<Factory>(c, counters_));
}

const ClassInfo* require_class(const TypeLibInfo& library, const Guid& clsid) {
  const ClassInfo* info = library.find_class(clsid);
  if (!info) {
    std::fprintf(stderr, "type library %.*s has no class %s\n", int(library.name.size()),
                 library.name.data(), clsid.to_string().c_str());
    std::abort();
  }
  return info;
}

InprocServer::~InprocServer() = default;

HRESULT InprocServer::get_class_object(const Guid& clsid, const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (const auto& f : factories_)
    if (f->clsid() == clsid) return f->query_interface(iid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT InprocServer::can_unload_now() const { return counters_.can_unload() ? S_OK : S_FALSE; }

std::filesystem::path module_file_of(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || !info.dli_fname) return {};
  return std::filesystem::absolute(info.dli_fname);
}

}  // namespace platform::com
