// The script control as the plugin object drives it: language, time-out, added objects, the
// Error object, the limits and the safe subset.
#include "script/script_control.h"
#include "script/tests/fixture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using platform::com::ComPtr;
using platform::com::IDispatch;
using platform::com::Variant;
using script::ControlError;
using script::ScriptControl;
using script::testing::HostObject;

// The plugin object's set-up: no UI, safe subset, VBScript, "nqset" with global members.
struct PluginControl {
  ScriptControl control;
  HostObject* host = new HostObject;
  ComPtr<IDispatch> host_ref{host};
  PluginControl() {
    control.set_allow_ui(false);
    control.set_use_safe_subset(true);
    control.set_language("VBScript");
    control.reset();
    control.set_timeout(40000);
    control.add_object("nqset", host_ref, true);
  }
};

TEST(ScriptControl, LanguageIsVBScriptInAnyCase) {
  ScriptControl c;
  EXPECT_EQ(c.language(), "");
  c.set_language("vbscript");
  EXPECT_EQ(c.language(), "VBScript");
  EXPECT_THROW(c.set_language("JScript"), ControlError);
  EXPECT_THROW(c.set_language(""), ControlError);
  EXPECT_EQ(c.language(), "VBScript");
  ScriptControl fresh;
  EXPECT_THROW(fresh.add_code("x = 1"), ControlError);
}

TEST(ScriptControl, PluginEventsCallTheObjectWithAndWithoutItsName) {
  PluginControl p;
  p.control.add_code(
      "Sub Plugin_Initialize\n"
      "  SetUIElement 1, RegReadValue(\"HKLM\\A\")\n"
      "End Sub\n"
      "Sub Plugin_Apply(a, b)\n"
      "  nqset.SetUIElement 2, a + b\n"
      "End Sub\n");
  p.control.execute_statement("Call Plugin_Initialize");
  p.control.execute_statement("Call Plugin_Apply(0,3)");
  EXPECT_EQ(platform::com::to_string(p.host->element(1)), "value of HKLM\\A");
  EXPECT_EQ(platform::com::to_i4(p.host->element(2)), 3);
}

TEST(ScriptControl, RuntimeErrorFillsTheErrorObject) {
  PluginControl p;
  p.control.add_code("Sub Plugin_Apply(a, b)\n  Dim x\n  x = 1\n    nqset.RegWriteValue \"k\", 1, 1\nEnd Sub\n");
  try {
    p.control.execute_statement("Call Plugin_Apply(0,3)");
    FAIL() << "no error";
  } catch (const ControlError& e) {
    EXPECT_STREQ(e.what(),
                 "Changes to the system are not allowed in the current state (only inside the Plugin_Apply event)");
  }
  const auto& err = p.control.error();
  EXPECT_EQ(err.line, 4);
  EXPECT_EQ(err.column, 5);
  EXPECT_EQ(err.text, "    nqset.RegWriteValue \"k\", 1, 1");
  EXPECT_EQ(err.description,
            "Changes to the system are not allowed in the current state (only inside the Plugin_Apply event)");
  EXPECT_EQ(err.source, "Tarnix engine");
  EXPECT_NE(err.number, 0);
}

TEST(ScriptControl, SyntaxErrorFailsAddCodeWithItsPlace) {
  struct Case {
    const char* code;
    int number;
    int line;
    int column;
  };
  const Case cases[] = {
      {"x = 1\ny = (2 + \n", 1023, 2, 10},
      {"If x Then\n  y = 1\n", 1014, 3, 1},
      {"x = \"abc\n", 1033, 1, 5},
      {"Sub A\nEnd Function\n", 1016, 2, 5},
      {"x = 1 2\n", 1025, 1, 7},
      {"For i = 1\nNext\n", 1013, 1, 10},
      {"Dim a, a\n", 1041, 1, 8},
      {"x = 3 $ 4\n", 1032, 1, 7},
  };
  for (const Case& c : cases) {
    ScriptControl sc;
    sc.set_language("VBScript");
    EXPECT_THROW(sc.add_code(c.code), ControlError) << c.code;
    EXPECT_EQ(sc.error().number, c.number) << c.code;
    EXPECT_EQ(sc.error().line, c.line) << c.code;
    EXPECT_EQ(sc.error().column, c.column) << c.code;
    EXPECT_EQ(sc.error().description, script::error_text(c.number)) << c.code;
  }
}

TEST(ScriptControl, AddCodeRunsTopLevelCodeAndFailsOnItsErrors) {
  PluginControl p;
  p.control.add_code("Dim n\nn = 41\nSetUIElement 1, n + 1\n");
  EXPECT_EQ(platform::com::to_i4(p.host->element(1)), 42);
  EXPECT_THROW(p.control.add_code("Dim q\nq = 1 / 0\n"), ControlError);
  EXPECT_EQ(p.control.error().number, 11);
  EXPECT_EQ(p.control.error().line, 2);
  EXPECT_EQ(p.control.error().description, "Division by zero");
}

TEST(ScriptControl, EndlessLoopEndsByTheTimeout) {
  PluginControl p;
  p.control.set_timeout(300);
  p.control.add_code("Sub Spin\n  On Error Resume Next\n  Do\n    x = x + 1\n  Loop\nEnd Sub\n");
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_THROW(p.control.execute_statement("Call Spin"), ControlError);
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(p.control.error().number, script::err::kTimedOut);
  EXPECT_NE(p.control.error().description.find("time-out"), std::string::npos);
  EXPECT_LT(took, std::chrono::seconds(20));
  // The engine is usable again afterwards.
  p.control.execute_statement("SetUIElement 1, 5");
  EXPECT_EQ(platform::com::to_i4(p.host->element(1)), 5);
}

// The time-out counts all the script's time, inside added objects too (a loop of quick calls
// into "nqset" stops), except the time a box or dialog waits for the user.
TEST(ScriptControl, TimeInsideAddedObjectsCountsButWaitsForTheUserDoNot) {
  PluginControl p;
  p.control.set_timeout(200);
  p.control.add_code("Sub Busy\n  For i = 1 To 2000\n    Wait 1\n  Next\n  SetUIElement 1, \"finished\"\nEnd Sub\n"
                     "Sub Asking\n  For i = 1 To 5\n    WaitForUser 100\n  Next\n  SetUIElement 2, \"answered\"\nEnd Sub\n");
  EXPECT_THROW(p.control.execute_statement("Call Busy"), ControlError);
  EXPECT_EQ(p.control.error().number, script::err::kTimedOut);
  EXPECT_TRUE(p.host->element(1).is_empty());
  p.control.execute_statement("Call Asking");
  EXPECT_EQ(platform::com::to_string(p.host->element(2)), "answered");
}

TEST(ScriptControl, DeepRecursionEndsWithOutOfStackSpace) {
  PluginControl p;
  p.control.add_code("Function Down(n)\n  Down = Down(n + 1) + 1\nEnd Function\n");
  EXPECT_THROW(p.control.execute_statement("x = Down(1)"), ControlError);
  EXPECT_EQ(p.control.error().number, 28);
  EXPECT_EQ(p.control.error().description, "Out of stack space");
  EXPECT_EQ(p.control.error().line, 2);
  // Recursion through a class method and Execute is bounded as well.
  p.control.add_code("Class C\n  Function F(n)\n    F = F(n + 1)\n  End Function\nEnd Class\n");
  EXPECT_THROW(p.control.execute_statement("Set o = New C : o.F 1"), ControlError);
  EXPECT_EQ(p.control.error().number, 28);
  p.control.add_code("Sub E\n  Execute \"E\"\nEnd Sub\n");
  EXPECT_THROW(p.control.execute_statement("E"), ControlError);
  EXPECT_EQ(p.control.error().number, 28);
}

TEST(ScriptControl, StringsAndArraysAreBounded) {
  PluginControl p;
  p.control.engine().builtin_context().max_string_length = 1 << 20;
  p.control.engine().builtin_context().max_array_elements = 1 << 20;
  EXPECT_THROW(p.control.add_code("s = \"x\"\nDo\n  s = s & s\nLoop\n"), ControlError);
  EXPECT_EQ(p.control.error().number, 7);
  EXPECT_THROW(p.control.add_code("ReDim a(2000, 2000)\n"), ControlError);
  EXPECT_EQ(p.control.error().number, 7);
  EXPECT_THROW(p.control.add_code("Dim b()\nReDim b(-5)\n"), ControlError);
  EXPECT_EQ(p.control.error().number, 9);
  EXPECT_THROW(p.control.add_code("Dim c(3000, 3000)\n"), ControlError);
  EXPECT_EQ(p.control.error().number, 7);
  EXPECT_THROW(p.control.add_code("Class Big : Dim f(3000, 3000) : End Class\nSet o = New Big\n"), ControlError);
  EXPECT_EQ(p.control.error().number, 7);
}

// Releasing a long list of objects or deeply nested arrays must not recurse once per element.
TEST(ScriptControl, LongChainsReleaseWithoutExhaustingTheStack) {
  PluginControl p;
  p.control.set_timeout(ScriptControl::kNoTimeout);
  p.control.add_code(
      "Class Node : Public NextNode, Items : End Class\n"
      "Set head = Nothing\n"
      "For i = 1 To 100000 : Set n = New Node : Set n.NextNode = head : Set head = n : Next\n"
      "Set n = Nothing : Set head = Nothing\n"
      "Sub Nest : Dim a, i : a = Array() : For i = 1 To 100000 : a = Array(a) : Next : End Sub\n"
      "Nest\n"
      "Set head = New Node : Set cur = head\n"
      "For i = 1 To 100000 : Set nn = New Node : cur.Items = Array(nn) : Set cur = nn : Next\n"
      "Set cur = Nothing : Set nn = Nothing : Set head = Nothing\n"
      "SetUIElement 1, \"done\"\n");
  EXPECT_EQ(platform::com::to_string(p.host->element(1)), "done");
  p.control.add_code("a = Array() : For i = 1 To 100000 : a = Array(a) : Next\n");
  p.control.reset();
}

TEST(ScriptControl, LongDictionaryChainsReleaseWithoutExhaustingTheStack) {
  PluginControl p;
  p.control.set_timeout(ScriptControl::kNoTimeout);
  p.control.add_code(
      "Function Chain(n, inArray)\n"
      "  Dim head, cur, d, i\n"
      "  Set head = CreateObject(\"Scripting.Dictionary\") : Set cur = head\n"
      "  For i = 1 To n\n"
      "    Set d = CreateObject(\"Scripting.Dictionary\")\n"
      "    If inArray Then cur.Add i, Array(Array(d)) Else cur.Add \"next\", d\n"
      "    Set cur = d\n"
      "  Next\n"
      "  Set Chain = head\n"
      "End Function\n"
      "Chain 100000, False\n"
      "Chain 100000, True\n"
      "Set kept = Chain(100000, False) : kept.RemoveAll\n"
      "Set kept = Chain(100000, False) : kept.Remove \"next\"\n"
      "Set kept = Chain(100000, True)\n"
      "SetUIElement 1, \"done\"\n");
  EXPECT_EQ(platform::com::to_string(p.host->element(1)), "done");
  p.control.reset();
}

TEST(ScriptControl, SafeSubsetMakesOnlyTheBuiltInObjects) {
  PluginControl p;
  p.control.add_code("Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add 1, 2\n"
                     "Set r = CreateObject(\"vbscript.regexp\")\n");
  for (const char* name : {"Scripting.FileSystemObject", "WScript.Shell", "MSXML2.XMLHTTP", "ADODB.Stream"}) {
    EXPECT_THROW(p.control.execute_statement(std::string("Set o = CreateObject(\"") + name + "\")"), ControlError);
    EXPECT_EQ(p.control.error().number, 429) << name;
  }
  EXPECT_THROW(p.control.execute_statement("Set o = GetObject(\"winmgmts:\")"), ControlError);
  EXPECT_EQ(p.control.error().number, 429);
}

TEST(ScriptControl, MessageBoxesNeedAllowUI) {
  PluginControl p;
  EXPECT_THROW(p.control.execute_statement("MsgBox \"hi\""), ControlError);
  EXPECT_EQ(p.control.error().number, 70);
  EXPECT_THROW(p.control.execute_statement("x = InputBox(\"name?\")"), ControlError);
  std::string shown;
  p.control.set_allow_ui(true);
  p.control.set_ui({[&](const std::string& prompt, int, const std::string&) {
                      shown = prompt;
                      return 6;
                    },
                    [](const std::string&, const std::string&, const std::string& def) {
                      return std::optional<std::string>(def + "!");
                    }});
  p.control.execute_statement("SetUIElement 1, MsgBox(\"hi\", vbYesNo) : SetUIElement 2, InputBox(\"p\", \"t\", \"d\")");
  EXPECT_EQ(shown, "hi");
  EXPECT_EQ(platform::com::to_i4(p.host->element(1)), 6);
  EXPECT_EQ(platform::com::to_string(p.host->element(2)), "d!");
}

TEST(ScriptControl, ResetDropsCodeAndReleasesObjects) {
  PluginControl p;
  EXPECT_GT(p.host->refs(), 1u);
  p.control.add_code("Function F : F = 1 : End Function\nSet keep = nqset\n");
  p.control.reset();
  EXPECT_EQ(p.host->refs(), 1u);
  p.control.set_language("VBScript");
  EXPECT_THROW(p.control.execute_statement("x = F(1)"), ControlError);
  EXPECT_THROW(p.control.execute_statement("nqset.SetUIElement 1, 1"), ControlError);
  EXPECT_EQ(p.control.error().number, 424);
}

TEST(ScriptControl, ObjectWithoutGlobalMembersNeedsItsName) {
  ScriptControl c;
  c.set_language("VBScript");
  auto* host = new HostObject;
  c.add_object("host", ComPtr<IDispatch>(host), false);
  c.execute_statement("host.SetUIElement 3, \"x\"");
  EXPECT_EQ(platform::com::to_string(host->element(3)), "x");
  c.add_code("Option Explicit\nSub S : SetUIElement 3, \"y\" : End Sub\n");
  EXPECT_THROW(c.execute_statement("S"), ControlError);
  EXPECT_EQ(c.error().number, 500);
}

TEST(ScriptControl, EvalAnswersValues) {
  PluginControl p;
  p.control.add_code("Function Sq(x) : Sq = x * x : End Function\n");
  EXPECT_EQ(platform::com::to_i4(p.control.eval("Sq(7) + 1")), 50);
  EXPECT_EQ(platform::com::to_string(p.control.eval("\"a\" & Twice(4)")), "a8");
}

// The engine's whole memory is bounded: growing beyond the limit ends the script with error 7,
// which On Error Resume Next cannot hold back; the engine works again afterwards.
TEST(ScriptControl, MemoryBeyondTheLimitEndsTheScriptWithError7) {
  PluginControl p;
  p.control.set_max_memory(64u << 20);
  p.control.add_code("Sub Grow\n  On Error Resume Next\n  Dim all()\n  n = 0\n  Do\n"
                     "    ReDim Preserve all(n)\n    all(n) = Space(1000000)\n    n = n + 1\n  Loop\nEnd Sub\n");
  EXPECT_THROW(p.control.execute_statement("Call Grow"), ControlError);
  EXPECT_EQ(p.control.error().number, script::err::kOutOfMemory);
  EXPECT_GE(p.control.error().line, 5);  // inside the loop
  p.control.execute_statement("SetUIElement 1, 5");
  EXPECT_EQ(platform::com::to_i4(p.host->element(1)), 5);
  // What the globals keep counts across calls.
  p.control.add_code("Dim kept : kept = Space(40000000)\n");
  EXPECT_THROW(p.control.execute_statement("more = Space(40000000)"), ControlError);
  EXPECT_EQ(p.control.error().number, script::err::kOutOfMemory);
}

// Code that Execute compiled goes once it has run: a loop of Executes keeps the memory flat.
TEST(ScriptControl, ExecutedCodeIsFreedAfterItRan) {
  PluginControl p;
  p.control.set_max_memory(16u << 20);
  p.control.add_code("Sub Many\n  For i = 1 To 100000\n    Execute \"x = \" & i & \" : If x Then y = x + 1\"\n"
                     "    ExecuteGlobal \"z = \" & i\n  Next\n  SetUIElement 1, y\nEnd Sub\n");
  p.control.execute_statement("Call Many");
  EXPECT_EQ(platform::com::to_i4(p.host->element(1)), 100001);
  // A failing Execute still names the place of its error.
  EXPECT_THROW(p.control.execute_statement("Execute \"a = 1\" & vbCrLf & \"b = 1 / 0\""), ControlError);
  EXPECT_EQ(p.control.error().number, 11);
}

// Const folds with the interpreter's own operators and limits: a constant of two 600,000
// character literals is the string the same expression gives a variable; an expression that
// raises is no compile error but raises where the constant is used, as "-text" does.
TEST(ScriptControl, ConstantsFoldAsTheInterpreterRuns) {
  PluginControl p;
  const std::string half(600000, 'x');
  p.control.add_code("Const A = \"" + half + "\" & \"" + half + "\"\n"
                     "Dim v : v = \"" + half + "\" & \"" + half + "\"\n");
  EXPECT_EQ(platform::com::to_i4(p.control.eval("Len(A)")), 1200000);
  EXPECT_TRUE(platform::com::to_bool(p.control.eval("A = v")));

  p.control.add_code("Const Bad = 1 / 0\nDim seen : seen = \"compiled\"\n");
  EXPECT_EQ(platform::com::to_string(p.control.eval("seen")), "compiled");
  EXPECT_THROW(p.control.execute_statement("x = Bad + 1"), ControlError);
  EXPECT_EQ(p.control.error().number, 11);
  p.control.add_code("Function F : Const Local = \"a\" + 1 : F = Local : End Function\n");
  EXPECT_THROW(p.control.execute_statement("x = F()"), ControlError);
  EXPECT_EQ(p.control.error().number, 13);
  EXPECT_THROW(p.control.execute_statement("x = -\"abc\""), ControlError);
  EXPECT_EQ(p.control.error().number, 13);
  EXPECT_EQ(p.control.error().line, 1);
}

}  // namespace

// The plugin engine may run a statement before the object it needs is added: the failed
// lookups leave nothing that shadows the object's members or blocks adding it.
TEST(ScriptControl, FailedStatementsLeaveNoImplicitNames) {
  ScriptControl c;
  c.set_language("VBScript");
  EXPECT_THROW(c.execute_statement("SetUIElement 1, \"early\""), ControlError);
  EXPECT_THROW(c.execute_statement("nqset.SetUIElement 2, \"early\""), ControlError);
  EXPECT_THROW(c.execute_statement("kept = 5 : SetUIElement 1, \"early\""), ControlError);
  auto* host = new HostObject;
  c.add_object("nqset", ComPtr<IDispatch>(host), true);
  c.execute_statement("SetUIElement 1, \"late\"");
  c.execute_statement("nqset.SetUIElement 2, kept");
  EXPECT_EQ(platform::com::to_string(host->element(1)), "late");
  EXPECT_EQ(platform::com::to_i4(host->element(2)), 5);

  // A declared global still holds its name, as on Windows.
  c.add_code("Dim other\n");
  EXPECT_THROW(c.add_object("other", ComPtr<IDispatch>(new HostObject), false), ControlError);
  EXPECT_EQ(c.error().number, 1041);
}
