// The script control's server library installed into a machine of its own, registered there and
// created by class identifier, as the launcher and the registration tool use it.
#include "platform/com/dispatch.h"
#include "platform/com/server.h"
#include "platform/registry/registry.h"
#include "testsupport/temp_machine.h"
#include "typelib/ScriptControl.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace platform::com;
using ::ScriptControl::IScriptControl;
using ::ScriptControl::IScriptError;

const std::string kLibrary = "C:\\Program Files\\Tarnix Pro\\bin\\libtnpScriptControl.so";

// An added object: records what the script hands it; Fail answers a failure with its text.
class Host final : public IDispatch {
 public:
  enum : DispId { kAdd = 1, kNote = 2, kFail = 3 };

  HRESULT query_interface(const Guid& iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) return hand_out(static_cast<IDispatch*>(this), out);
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
    static constexpr DispName kNames[] = {{"Add", kAdd}, {"Note", kNote}, {"Fail", kFail}};
    return find_dispid(kNames, name, id);
  }
  HRESULT invoke(DispId id, InvokeKind, std::span<Variant> args, Variant* result) override {
    namespace d = dispatch_detail;
    try {
      switch (id) {
        case kAdd:
          if (args.size() != 2) return DISP_E_BADPARAMCOUNT;
          if (result) *result = Variant::from_i4(d::arg_int(args[0]) + d::arg_int(args[1]));
          return S_OK;
        case kNote:
          if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
          notes.push_back(d::arg_text(args[0]));
          return S_OK;
        case kFail:
          if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
          set_error_info({d::arg_text(args[0]), "Host", {}});
          return E_FAIL;
        default:
          return DISP_E_MEMBERNOTFOUND;
      }
    } catch (const VariantError& e) {
      return e.code();
    }
  }

  [[nodiscard]] std::uint32_t refs() const { return refs_; }
  std::vector<std::string> notes;

 private:
  std::atomic<std::uint32_t> refs_{0};
};

struct ErrorSeen {
  int number;
  std::string source;
  std::string description;
  std::string text;
  int line;
  int column;
};

class ControlServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::reg_reset_cache();
    const fs::path bin = machine_.c() / "Program Files" / "Tarnix Pro" / "bin";
    fs::create_directories(bin);
    fs::copy_file(TNP_CONTROL_LIBRARY, bin / "libtnpScriptControl.so");
    fs::copy_file(TNP_SCRIPT_LIBRARY, bin / fs::path(TNP_SCRIPT_LIBRARY).filename());
    handle_ = dlopen((bin / "libtnpScriptControl.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void TearDown() override {
    if (handle_) dlclose(handle_);
    platform::reg_reset_cache();
  }

  template <class F>
  F Entry(const char* name) {
    auto f = reinterpret_cast<F>(dlsym(handle_, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  void Register() { ASSERT_EQ(Entry<DllRegisterServerFn>("DllRegisterServer")(), S_OK); }
  // A registered control with VBScript selected, as the plugin object prepares one.
  ComPtr<IScriptControl> Control() {
    Register();
    ComPtr<IScriptControl> c = create<IScriptControl>(::ScriptControl::CLSID_ScriptControl);
    c->set_Language("VBScript");
    return c;
  }
  static ComPtr<Host> NewHost() { return ComPtr<Host>(new Host); }

  static std::optional<std::string> Read(const std::string& key, const std::string& name = "") {
    platform::RegKey k;
    platform::RegValue v;
    if (platform::reg_open_key(platform::HKEY_CLASSES_ROOT, key, platform::kKeyQueryValue, k) !=
        platform::kErrorSuccess)
      return std::nullopt;
    if (platform::reg_query_value(k, name, v) != platform::kErrorSuccess) return std::nullopt;
    return v.as_string();
  }
  static ErrorSeen Seen(IScriptControl& c) {
    ComPtr<IScriptError> e = c.Error();
    return {e->Number(), e->Source(), e->Description(), e->Text(), e->Line(), e->Column()};
  }
  // The failure of `f` as the client sees it: its code and text.
  template <class F>
  static std::pair<HRESULT, std::string> Failure(F&& f) {
    try {
      f();
    } catch (const ComError& e) {
      return {e.code(), e.what()};
    }
    ADD_FAILURE() << "no failure";
    return {S_OK, ""};
  }

  testsupport::TempMachine machine_;
  void* handle_ = nullptr;
};

TEST_F(ControlServerTest, RegistersUnderItsClassIdentifierAndCreatesFromTheRegistry) {
  const Guid& clsid = ::ScriptControl::CLSID_ScriptControl;
  EXPECT_EQ(clsid.to_string(), "{0E59F1D5-1FBE-11D0-8FF2-00A0D10038BC}");
  EXPECT_EQ(::ScriptControl::IID_IScriptControl.to_string(), "{0E59F1D3-1FBE-11D0-8FF2-00A0D10038BC}");
  const auto before = Failure([&] { (void)create<IScriptControl>(clsid); });
  EXPECT_EQ(before.first, REGDB_E_CLASSNOTREG);

  Register();
  const std::string key = "CLSID\\" + clsid.to_string();
  EXPECT_EQ(Read(key + "\\InprocServer32"), kLibrary);
  EXPECT_EQ(Read(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(Read(key + "\\ProgID"), "ScriptControl.ScriptControl");
  EXPECT_FALSE(Read("CLSID\\" + ::ScriptControl::CLSID_ScriptError.to_string()).has_value())
      << "the Error object is made only by its control";
  EXPECT_EQ(Read("TypeLib\\" + ::ScriptControl::LIBID_ScriptControl.to_string() + "\\1.0\\0\\win32"), kLibrary);
  {
    ComPtr<IScriptControl> c = ::ScriptControl::CoScriptControl::Create();
    ASSERT_TRUE(c);
    EXPECT_EQ(Entry<DllCanUnloadNowFn>("DllCanUnloadNow")(), S_FALSE);
  }
  EXPECT_EQ(Entry<DllCanUnloadNowFn>("DllCanUnloadNow")(), S_OK);

  ASSERT_EQ(Entry<DllUnregisterServerFn>("DllUnregisterServer")(), S_OK);
  EXPECT_FALSE(Read(key).has_value());
  EXPECT_EQ(Failure([&] { (void)create<IScriptControl>(clsid); }).first, REGDB_E_CLASSNOTREG);
  (void)take_error_info();
}

TEST_F(ControlServerTest, TheLaunchersTwoChecksPass) {
  Register();
  // Create a control, read its language, free it.
  {
    ComPtr<IScriptControl> c = ::ScriptControl::CoScriptControl::Create();
    EXPECT_EQ(c->Language(), "");
  }
  // Create a control, select VBScript, reset, select it again, free it.
  {
    ComPtr<IScriptControl> c = ::ScriptControl::CoScriptControl::Create();
    c->set_Language("VBScript");
    c->Reset();
    c->set_Language("VBScript");
    EXPECT_EQ(c->Language(), "VBScript");
  }
  EXPECT_EQ(Entry<DllCanUnloadNowFn>("DllCanUnloadNow")(), S_OK);
}

TEST_F(ControlServerTest, OnlyVBScriptCanBeSelected) {
  Register();
  ComPtr<IScriptControl> c = ::ScriptControl::CoScriptControl::Create();
  // Without a language there is nothing to run the code.
  EXPECT_LT(Failure([&] { c->AddCode("x = 1"); }).first, 0);

  struct Case {
    const char* name;
    bool accepted;
  };
  for (const Case& k : {Case{"vbscript", true}, Case{"JScript", false}, Case{"", false},
                        Case{"VBScript ", false}, Case{"VBSCRIPT", true}}) {
    SCOPED_TRACE(k.name);
    c->set_Language("VBScript");
    if (k.accepted) {
      c->set_Language(k.name);
    } else {
      const auto [code, text] = Failure([&] { c->set_Language(k.name); });
      EXPECT_LT(code, 0);
      EXPECT_NE(text.find("not available"), std::string::npos) << text;
    }
    EXPECT_EQ(c->Language(), "VBScript") << "a refused name leaves the language as it was";
  }
}

TEST_F(ControlServerTest, PropertiesByTheirDispatchIdentifiersReachTheEngine) {
  ComPtr<IScriptControl> c = Control();
  EXPECT_EQ(c->Timeout(), 10000);
  EXPECT_TRUE(c->AllowUI());
  EXPECT_FALSE(c->UseSafeSubset());

  // The plugin object sets the properties by their dispatch identifiers.
  struct Case {
    DispId id;
    const char* name;
    Variant value;
  };
  const Case cases[] = {{1500, "language", Variant::from_string("vbscript")},
                        {1503, "TIMEOUT", Variant::from_i4(300)},
                        {1504, "AllowUI", Variant::from_bool(false)},
                        {1505, "UseSafeSubset", Variant::from_bool(true)}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DispId id = DISPID_UNKNOWN;
    EXPECT_EQ(c->get_id_of_name(k.name, &id), S_OK);
    EXPECT_EQ(id, k.id);
    Variant arg = k.value;
    ASSERT_EQ(c->invoke(k.id, InvokeKind::PropertyPut, std::span<Variant>(&arg, 1), nullptr), S_OK);
  }
  EXPECT_EQ(c->Language(), "VBScript");
  EXPECT_EQ(c->Timeout(), 300);
  EXPECT_FALSE(c->AllowUI());
  EXPECT_TRUE(c->UseSafeSubset());

  EXPECT_LT(Failure([&] { c->set_Timeout(-2); }).first, 0);
  EXPECT_EQ(c->Timeout(), 300);
  // An endless loop ends at the time-out set through the control.
  const auto [code, text] = Failure([&] { c->ExecuteStatement("Do: Loop"); });
  EXPECT_LT(code, 0);
  EXPECT_NE(text.find("time-out of 300 milliseconds"), std::string::npos) << text;
  EXPECT_EQ(Seen(*c).description, text);
}

TEST_F(ControlServerTest, AddedObjectsAreCalledWithAndWithoutTheirName) {
  ComPtr<IScriptControl> c = Control();
  ComPtr<Host> host = NewHost();
  ComPtr<Host> plain = NewHost();
  c->AddObject("nqset", host.get(), true);
  c->AddObject("plain", plain.get(), false);
  c->AddCode(
      "Sub Plugin_Apply\n"
      "  nqset.Note \"named \" & nqset.Add(1, 2)\n"
      "  Note \"bare \" & Add(3, 4)\n"
      "  plain.Note \"plain\"\n"
      "End Sub\n"
      "Note \"top level\"\n");
  EXPECT_EQ(host->notes, std::vector<std::string>{"top level"}) << "AddCode runs the top-level statements";
  c->ExecuteStatement("Call Plugin_Apply");
  EXPECT_EQ(host->notes, (std::vector<std::string>{"top level", "named 3", "bare 7"}));
  EXPECT_EQ(plain->notes, std::vector<std::string>{"plain"});

  // Members of an object added without its members stay behind its name.
  ComPtr<IScriptControl> other = create<IScriptControl>(::ScriptControl::CLSID_ScriptControl);
  other->set_Language("VBScript");
  other->AddObject("plain", plain.get(), false);
  EXPECT_LT(Failure([&] { other->ExecuteStatement("Note \"bare\""); }).first, 0);
  EXPECT_EQ(plain->notes, std::vector<std::string>{"plain"});

  // Late binding from a client, as a script host of its own would call the control.
  Variant code = Variant::from_string("Note \"late\"");
  (void)invoke_by_name(c.get(), "executestatement", InvokeKind::Method, std::span<Variant>(&code, 1));
  EXPECT_EQ(host->notes.back(), "late");
}

TEST_F(ControlServerTest, FailuresFillTheErrorObject) {
  ComPtr<IScriptControl> c = Control();
  ComPtr<Host> host = NewHost();
  c->AddObject("nqset", host.get(), true);

  // A syntax error fails AddCode; lines count from 1 in the added code.
  auto [code, text] = Failure([&] { c->AddCode("x = 1\ny = (2 +\nz = 3\n"); });
  ErrorSeen e = Seen(*c);
  EXPECT_EQ(e.line, 2);
  EXPECT_GE(e.number, 1001);
  EXPECT_GT(e.column, 0);
  EXPECT_EQ(e.text, "y = (2 +");
  EXPECT_EQ(text, e.description);
  EXPECT_EQ(code, static_cast<HRESULT>(0x800A0000u | static_cast<std::uint32_t>(e.number)));

  // A run-time error fails ExecuteStatement, with the line of the added code where it happened.
  c->AddCode("Sub Boom\n  Dim z\n  z = 1 / 0\nEnd Sub\n");
  std::tie(code, text) = Failure([&] { c->ExecuteStatement("Boom"); });
  e = Seen(*c);
  EXPECT_EQ(code, static_cast<HRESULT>(0x800A000B));
  EXPECT_EQ(text, "Division by zero");
  EXPECT_EQ(e.number, 11);
  EXPECT_EQ(e.description, "Division by zero");
  EXPECT_EQ(e.line, 3);
  EXPECT_EQ(e.text, "  z = 1 / 0");
  EXPECT_EQ(e.column, 3);

  // A failure of an added object's member keeps its text, for the client and for On Error.
  std::tie(code, text) = Failure([&] { c->ExecuteStatement("Fail \"The key is locked\""); });
  EXPECT_EQ(text, "The key is locked");
  e = Seen(*c);
  EXPECT_EQ(e.description, "The key is locked");
  EXPECT_EQ(e.source, "Host");
  c->ExecuteStatement("On Error Resume Next: Fail \"caught\": Note Err.Description");
  EXPECT_EQ(host->notes.back(), "caught");
  EXPECT_EQ(Seen(*c).number, 0) << "a run that succeeds leaves no error";

  // The Error object outlives the client's reference to the control.
  (void)Failure([&] { c->ExecuteStatement("Boom"); });
  ComPtr<IScriptError> error = c->Error();
  c.reset();
  EXPECT_EQ(error->Number(), 11);
}

TEST_F(ControlServerTest, ResetDropsCodeAndObjects) {
  ComPtr<IScriptControl> c = Control();
  ComPtr<Host> host = NewHost();
  c->AddObject("nqset", host.get(), true);
  EXPECT_GT(host->refs(), 1u);
  c->AddCode("Dim kept\nkept = 5\nSub Run\n  Note kept\nEnd Sub\n");
  c->ExecuteStatement("Run");
  (void)Failure([&] { c->ExecuteStatement("x = 1 / 0"); });
  ASSERT_NE(Seen(*c).number, 0);

  c->Reset();
  EXPECT_EQ(host->refs(), 1u) << "the control released the added object";
  EXPECT_EQ(Seen(*c).number, 0);
  EXPECT_EQ(c->Language(), "VBScript");
  EXPECT_LT(Failure([&] { c->ExecuteStatement("Run"); }).first, 0);
  EXPECT_LT(Failure([&] { c->ExecuteStatement("x = Add(1, 2)"); }).first, 0);
  EXPECT_EQ(host->notes, std::vector<std::string>{"5"});

  // The same name can be added again after a reset.
  c->AddObject("nqset", host.get(), true);
  c->ExecuteStatement("Note IsEmpty(kept)");
  EXPECT_EQ(host->notes.back(), "True");
}

}  // namespace
