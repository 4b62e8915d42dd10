// Reference-counted objects of our own classes, and the counters a server library keeps for
// DllCanUnloadNow.
#pragma once

#include "platform/com/com.h"

#include <atomic>
#include <utility>

namespace platform::com {

// Live objects and factory locks of one server library.
struct ServerCounters {
  std::atomic<long> objects{0};
  std::atomic<long> locks{0};
  [[nodiscard]] bool can_unload() const { return objects.load() == 0 && locks.load() == 0; }
};

// Fills `out` with `p` (after add_ref) and answers S_OK, as query_interface does.
template <class I>
HRESULT hand_out(I* p, void** out) {
  *out = p;
  p->add_ref();
  return S_OK;
}

// A class of ours: `Base` is a generated server skeleton (tnpEngine::IPluginImpl, say), which
// names its interface (`Base::iid()`) and its library's counters (`Base::server_counters()`).
// The count starts at 0; make_object hands out the first reference.
template <class Base>
class Object : public Base {
 public:
  template <class... A>
  explicit Object(A&&... args) : Base(std::forward<A>(args)...) {
    ++Base::server_counters().objects;
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { --Base::server_counters().objects; }

  HRESULT query_interface(const Guid& iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == Base::iid())
      return hand_out(static_cast<typename Base::Interface*>(this), out);
    if (void* more = query_more(iid)) {
      *out = more;
      this->add_ref();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  std::uint32_t add_ref() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  std::uint32_t release() override {
    const std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // Further interfaces of the class: the pointer for `iid`, or null.
  virtual void* query_more(const Guid&) { return nullptr; }

 private:
  std::atomic<std::uint32_t> refs_{0};
};

// A new object of class T with its first reference.
template <class T, class... A>
[[nodiscard]] ComPtr<T> make_object(A&&... args) {
  return ComPtr<T>(new T(std::forward<A>(args)...));
}

}  // namespace platform::com
