// The script's own objects as COM objects: instances of script classes, the Err object and the
// function references of GetRef. Added objects can hold and call them like any other.
#pragma once

#include "platform/com/variant.h"
#include "script/builtins/builtins.h"
#include "script/code.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace script {

class Engine;

// Reference counting and the interfaces every object of ours answers.
class DispatchBase : public platform::com::IDispatch, public IScriptTypeName {
 public:
  platform::com::HRESULT query_interface(const platform::com::Guid& iid, void** out) override;
  std::uint32_t add_ref() override { return ++refs_; }
  std::uint32_t release() override;

 protected:
  DispatchBase() = default;
  virtual ~DispatchBase() = default;
  // Called when the last reference goes; deletes by default.
  virtual void last_release() { delete this; }
  std::atomic<std::uint32_t> refs_{0};
};

// An instance of a script class.
class Instance final : public DispatchBase {
 public:
  Instance(Engine* engine, const code::ClassInfo* cls);
  [[nodiscard]] static platform::com::ComPtr<Instance> create(Engine* engine, const code::ClassInfo* cls);

  platform::com::HRESULT get_id_of_name(std::string_view name, platform::com::DispId* id) override;
  platform::com::HRESULT invoke(platform::com::DispId id, platform::com::InvokeKind kind,
                                std::span<Variant> args, Variant* result) override;
  std::string type_name() const override { return name_; }

  [[nodiscard]] const code::ClassInfo* cls() const { return cls_; }
  [[nodiscard]] Engine* engine() const { return engine_; }
  std::vector<Variant>& fields() { return fields_; }
  // The engine goes away or resets: the instance keeps its name and drops its values.
  std::vector<Variant> detach();

 private:
  void last_release() override;

  Engine* engine_;
  const code::ClassInfo* cls_;
  std::string name_;
  std::vector<Variant> fields_;
};

// Err: its state lives in the engine.
class ErrObject final : public DispatchBase {
 public:
  static constexpr platform::com::DispId kRaise = 4;
  explicit ErrObject(std::shared_ptr<Engine*> engine) : engine_(std::move(engine)) {}
  platform::com::HRESULT get_id_of_name(std::string_view name, platform::com::DispId* id) override;
  platform::com::HRESULT invoke(platform::com::DispId id, platform::com::InvokeKind kind,
                                std::span<Variant> args, Variant* result) override;
  std::string type_name() const override { return "ErrObject"; }

 private:
  std::shared_ptr<Engine*> engine_;  // null inside once the engine resets or goes
};

// GetRef("name"): calling its default member calls the procedure.
class FunctionRef final : public DispatchBase {
 public:
  FunctionRef(std::shared_ptr<Engine*> engine, const code::Procedure* proc)
      : engine_(std::move(engine)), proc_(proc) {}
  platform::com::HRESULT get_id_of_name(std::string_view name, platform::com::DispId* id) override;
  platform::com::HRESULT invoke(platform::com::DispId id, platform::com::InvokeKind kind,
                                std::span<Variant> args, Variant* result) override;
  std::string type_name() const override { return "Object"; }

 private:
  std::shared_ptr<Engine*> engine_;
  const code::Procedure* proc_;
};

// Me in global code: the script's global object, which has no members of its own here.
class GlobalObject final : public DispatchBase {
 public:
  platform::com::HRESULT get_id_of_name(std::string_view name, platform::com::DispId* id) override;
  platform::com::HRESULT invoke(platform::com::DispId id, platform::com::InvokeKind kind,
                                std::span<Variant> args, Variant* result) override;
  std::string type_name() const override { return "Object"; }
};

// What an invoke of ours answers when the script ran out of time inside it.
constexpr platform::com::HRESULT kTimedOutResult = static_cast<platform::com::HRESULT>(0x80004004);

// Turns the exception in flight inside an invoke into its HRESULT and error information.
platform::com::HRESULT failure_hresult();

}  // namespace script
