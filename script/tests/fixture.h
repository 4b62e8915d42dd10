// An added object for the tests, shaped like the plugin engine's "nqset": named members called
// through IDispatch, by-reference arguments, failures with a description, a slow member.
#pragma once

#include "platform/com/variant.h"
#include "script/user_wait.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace script::testing {

using namespace platform::com;

// The argument at `i`, its reference followed; a missing one is a wrong argument count.
inline Variant& arg(std::span<Variant> a, std::size_t i) {
  if (i >= a.size()) throw std::out_of_range("argument");
  return a[i].deref();
}

class HostObject final : public IDispatch {
 public:
  using Member = std::function<HRESULT(std::span<Variant> args, Variant* result)>;

  HostObject() {
    add("RegReadValue", [](std::span<Variant> a, Variant* r) {
      if (a.size() != 1) return DISP_E_BADPARAMCOUNT;
      *r = Variant::from_string("value of " + to_string(a[0].deref()));
      return S_OK;
    });
    add("GetUIElement", [this](std::span<Variant> a, Variant* r) {
      const int i = to_i4(arg(a, 0));
      if (i < 1 || i > 8) return fail("Element index out of range");
      *r = elements_[i];
      return S_OK;
    });
    add("SetUIElement", [this](std::span<Variant> a, Variant*) {
      const int i = to_i4(arg(a, 0));
      if (i < 1 || i > 8) return fail("Element index out of range");
      elements_[i] = arg(a, 1);
      return S_OK;
    });
    // Writes through its by-reference arguments: Swap a, b.
    add("Swap", [](std::span<Variant> a, Variant*) {
      if (a.size() != 2 || !a[0].is_byref() || !a[1].is_byref()) return DISP_E_TYPEMISMATCH;
      std::swap(a[0].deref(), a[1].deref());
      return S_OK;
    });
    // Fills an array into its by-reference argument and answers the count.
    add("ListInto", [](std::span<Variant> a, Variant* r) {
      if (a.size() != 1 || !a[0].is_byref()) return DISP_E_TYPEMISMATCH;
      a[0].deref() = Variant::from_array(SafeArray::vector(
          {Variant::from_string("one"), Variant::from_string("two"), Variant::from_i4(3)}));
      *r = Variant::from_i4(3);
      return S_OK;
    });
    // A binary registry value comes back as Byte(), a multi-string one as String().
    add("ReadBinary", [](std::span<Variant>, Variant* r) {
      auto a = std::make_shared<SafeArray>(VarType::UI1, std::vector<SafeArray::Bound>{{0, 3}});
      a->data()[0] = Variant::from_ui1(1);
      a->data()[1] = Variant::from_ui1(2);
      a->data()[2] = Variant::from_ui1(255);
      *r = Variant::from_array(std::move(a));
      return S_OK;
    });
    add("ReadMulti", [](std::span<Variant>, Variant* r) {
      *r = Variant::from_array(SafeArray::vector({Variant::from_string("a"), Variant::from_string("b")},
                                                 VarType::String));
      return S_OK;
    });
    add("RegWriteValue", [](std::span<Variant>, Variant*) {
      return fail("Changes to the system are not allowed in the current state (only inside the Plugin_Apply event)");
    });
    // Sleeps: time inside an added object counts against the time-out.
    add("Wait", [](std::span<Variant> a, Variant*) {
      std::this_thread::sleep_for(std::chrono::milliseconds(to_i4(arg(a, 0))));
      return S_OK;
    });
    // Sleeps as a message box waiting for the user would: that time does not count.
    add("WaitForUser", [](std::span<Variant> a, Variant*) {
      script::UserWait wait;
      std::this_thread::sleep_for(std::chrono::milliseconds(to_i4(arg(a, 0))));
      return S_OK;
    });
    add("Calls", [this](std::span<Variant>, Variant* r) {
      *r = Variant::from_i4(calls_);
      return S_OK;
    });
    // Calls the default member of its first argument with the second: scripts hand it GetRef
    // functions and their own objects.
    add("Callback", [](std::span<Variant> a, Variant* r) {
      const Variant& fn = arg(a, 0);
      if (fn.type() != VarType::Dispatch || !fn.as_dispatch()) return DISP_E_TYPEMISMATCH;
      Variant v = arg(a, 1);
      return fn.as_dispatch()->invoke(DISPID_VALUE, InvokeKind::Method, std::span<Variant>(&v, 1), r);
    });
    add("Twice", [](std::span<Variant> a, Variant* r) {
      *r = Variant::from_i4(to_i4(arg(a, 0)) * 2);
      return S_OK;
    });
  }

  HRESULT query_interface(const Guid& iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      add_ref();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  std::uint32_t add_ref() override { return ++refs_; }
  std::uint32_t release() override {
    const std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT get_id_of_name(std::string_view name, DispId* id) override {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i].size() == name.size() &&
          std::equal(name.begin(), name.end(), names_[i].begin(),
                     [](char a, char b) { return (a | 0x20) == (b | 0x20); })) {
        *id = static_cast<DispId>(i + 1);
        return S_OK;
      }
    }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result) override {
    if (id < 1 || id > static_cast<DispId>(members_.size())) return DISP_E_MEMBERNOTFOUND;
    if (kind == InvokeKind::PropertyPut || kind == InvokeKind::PropertyPutRef) return DISP_E_MEMBERNOTFOUND;
    ++calls_;
    Variant dummy;
    try {
      return members_[static_cast<std::size_t>(id - 1)](args, result ? result : &dummy);
    } catch (const VariantError& e) {
      return e.code();
    } catch (const std::out_of_range&) {
      return DISP_E_BADPARAMCOUNT;
    }
  }
  [[nodiscard]] std::uint32_t refs() const { return refs_; }
  [[nodiscard]] const Variant& element(int i) const { return elements_[i]; }

 private:
  static HRESULT fail(std::string text) {
    set_error_info({std::move(text), "Tarnix engine", {}});
    return E_FAIL;
  }
  void add(std::string name, Member m) {
    names_.push_back(std::move(name));
    members_.push_back(std::move(m));
  }
  ~HostObject() = default;

  std::vector<std::string> names_;
  std::vector<Member> members_;
  Variant elements_[9];
  int calls_ = 0;
  std::atomic<std::uint32_t> refs_{0};
};

}  // namespace script::testing
