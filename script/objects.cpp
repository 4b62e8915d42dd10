#include "script/objects.h"

#include "script/errors.h"
#include "script/globals.h"
#include "script/interpreter.h"

namespace script {

using namespace platform::com;

namespace {

// The HRESULT that carries a VBScript error number (FACILITY_CONTROL), as the engine's own
// objects answer failures.
HRESULT hresult_of(int number) {
  if (number > 0 && number <= 0xFFFF) return static_cast<HRESULT>(0x800A0000u | static_cast<std::uint32_t>(number));
  return number < 0 ? number : E_FAIL;
}

}  // namespace

HRESULT failure_hresult() {
  try {
    throw;
  } catch (const ScriptError& e) {
    set_error_info({e.description(), e.source(), {}});
    return hresult_of(e.number());
  } catch (const TimeoutError&) {
    set_error_info({"time-out", {}, {}});
    return kTimedOutResult;
  } catch (const MemoryLimitError&) {
    return E_OUTOFMEMORY;
  } catch (const VariantError& e) {
    return e.code();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    set_error_info({e.what(), {}, {}});
    return E_FAIL;
  }
}

HRESULT DispatchBase::query_interface(const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch) {
    *out = static_cast<IDispatch*>(this);
  } else if (iid == IID_IScriptTypeName) {
    *out = static_cast<IScriptTypeName*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  add_ref();
  return S_OK;
}

std::uint32_t DispatchBase::release() {
  const std::uint32_t left = --refs_;
  if (left == 0) last_release();
  return left;
}

// ---------------------------------------------------------------------------------------------
// Instance

Instance::Instance(Engine* engine, const code::ClassInfo* cls)
    : engine_(engine), cls_(cls), name_(cls->name), fields_(cls->fields.size()) {
  for (std::size_t i = 0; i < cls->fields.size(); ++i) {
    const code::FieldInfo& f = cls->fields[i];
    if (f.bounds.empty() && !f.dynamic_array) continue;
    std::vector<SafeArray::Bound> bounds;
    std::uint64_t total = 1;
    for (const std::int32_t b : f.bounds) {
      if (b < -1) throw ScriptError(err::kSubscriptOutOfRange);
      total *= static_cast<std::uint64_t>(b + 1);
      if (total > engine->builtin_context().max_array_elements) throw ScriptError(err::kOutOfMemory);
      bounds.push_back({0, static_cast<std::uint32_t>(b + 1)});
    }
    // A dynamic field ("Private a()") stays unallocated (no bounds) until ReDim.
    fields_[i] = Variant::from_array(std::make_shared<SafeArray>(VarType::Variant, std::move(bounds)));
  }
}

ComPtr<Instance> Instance::create(Engine* engine, const code::ClassInfo* cls) {
  return ComPtr<Instance>(new Instance(engine, cls));
}

std::vector<Variant> Instance::detach() {
  engine_ = nullptr;
  cls_ = nullptr;
  return std::move(fields_);
}

void Instance::last_release() {
  if (engine_ && !engine_->shutting_down() && cls_->terminate) {
    refs_ = 1;
    engine_->run_terminate(*this);
    if (--refs_ != 0) return;  // Class_Terminate kept a reference to Me
  }
  if (engine_) engine_->forget(this);
  // Fields go after the instance has left the engine, so their own terminations see it gone.
  std::vector<Variant> fields = std::move(fields_);
  delete this;
  // A long chain of objects (a linked list) would release recursively, one stack frame per
  // element: the outermost release empties the fields of the whole chain in a loop instead.
  thread_local std::vector<std::vector<Variant>>* pending = nullptr;
  if (pending) {
    pending->push_back(std::move(fields));
    return;
  }
  std::vector<std::vector<Variant>> queue;
  queue.push_back(std::move(fields));
  pending = &queue;
  while (!queue.empty()) {
    std::vector<Variant> next = std::move(queue.back());
    queue.pop_back();
    next.clear();
  }
  pending = nullptr;
}

HRESULT Instance::get_id_of_name(std::string_view name, DispId* id) {
  if (!id) return E_POINTER;
  if (!cls_) return DISP_E_UNKNOWNNAME;
  const code::ClassMember* m = cls_->find(fold_name(name));
  if (!m || !m->is_public) return DISP_E_UNKNOWNNAME;
  *id = static_cast<DispId>(m - cls_->members.data()) + 1;
  return S_OK;
}

HRESULT Instance::invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result) {
  if (!engine_ || !cls_) return E_UNEXPECTED;
  std::int32_t member = id == DISPID_VALUE ? cls_->default_member : id - 1;
  if (member < 0 || member >= static_cast<std::int32_t>(cls_->members.size())) return DISP_E_MEMBERNOTFOUND;
  ComPtr<Instance> keep(this);
  try {
    Engine::Entry entry(*engine_);
    Variant r = engine_->invoke_member(*this, member, kind, args);
    if (result) *result = std::move(r);
    return S_OK;
  } catch (...) {
    return failure_hresult();
  }
}

// ---------------------------------------------------------------------------------------------
// Err

namespace {
enum ErrMember : DispId { kNumber = 0, kDescription, kSource, kClear, kRaise, kHelpFile, kHelpContext };
struct ErrName {
  std::string_view name;
  DispId id;
};
constexpr ErrName kErrNames[] = {{"number", kNumber},   {"description", kDescription},
                                 {"source", kSource},   {"clear", kClear},
                                 {"raise", kRaise},     {"helpfile", kHelpFile},
                                 {"helpcontext", kHelpContext}};
}  // namespace

HRESULT ErrObject::get_id_of_name(std::string_view name, DispId* id) {
  const std::string f = fold_name(name);
  for (const auto& n : kErrNames) {
    if (n.name == f) {
      *id = n.id;
      return S_OK;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT ErrObject::invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result) {
  Engine* engine = *engine_;
  if (!engine) return E_UNEXPECTED;
  Engine::ErrState& e = engine->err();
  try {
    const bool put = kind == InvokeKind::PropertyPut || kind == InvokeKind::PropertyPutRef;
    Variant r;
    switch (id) {
      case kNumber:
        if (put) e.number = to_i4(args.back().deref());
        else r = Variant::from_i4(e.number);
        break;
      case kDescription:
        if (put) e.description = to_string(args.back().deref());
        else r = Variant::from_string(e.description);
        break;
      case kSource:
        if (put) e.source = to_string(args.back().deref());
        else r = Variant::from_string(e.source);
        break;
      case kHelpFile:
        if (put) e.help_file = to_string(args.back().deref());
        else r = Variant::from_string(e.help_file);
        break;
      case kHelpContext:
        if (put) e.help_context = to_i4(args.back().deref());
        else r = Variant::from_i4(e.help_context);
        break;
      case kClear:
        e = {};
        break;
      case kRaise: {
        engine->raise_error(args);
      }
      default: return DISP_E_MEMBERNOTFOUND;
    }
    if (result) *result = std::move(r);
    return S_OK;
  } catch (...) {
    return failure_hresult();
  }
}

// ---------------------------------------------------------------------------------------------
// GetRef

HRESULT FunctionRef::get_id_of_name(std::string_view, DispId*) { return DISP_E_UNKNOWNNAME; }

HRESULT FunctionRef::invoke(DispId id, InvokeKind, std::span<Variant> args, Variant* result) {
  Engine* engine = *engine_;
  if (!engine) return E_UNEXPECTED;
  if (id != DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
  ComPtr<FunctionRef> keep(this);
  try {
    Engine::Entry entry(*engine);
    Variant r = engine->call_procedure(*proc_, args, nullptr);
    if (result) *result = std::move(r);
    return S_OK;
  } catch (...) {
    return failure_hresult();
  }
}

}  // namespace script

namespace script {

HRESULT GlobalObject::get_id_of_name(std::string_view, DispId*) { return DISP_E_UNKNOWNNAME; }
HRESULT GlobalObject::invoke(DispId, InvokeKind, std::span<Variant>, Variant*) { return DISP_E_MEMBERNOTFOUND; }

}  // namespace script
