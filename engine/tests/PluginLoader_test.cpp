#include "engine/PluginLoader.h"

#include "engine/TarnixException.h"
#include "engine/WizardFile.h"
#include "engine/tests/EngineTestSupport.h"
#include "platform/path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PluginLoaderTest : public ::testing::Test {
 protected:
  engine_test::TestMachine machine;
};
using WizardFileTest = PluginLoaderTest;

std::string PluginEnding(const std::string& name) { return "\r\n\r\n(Plugin Filename: " + name + ")"; }
std::string WizardEnding(const std::string& name) { return "\r\n\r\n(Wizard Filename: " + name + ")"; }

std::string Header(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s + "\r\ncode\r\n";
}

void ExpectResetState(const TPluginLoader& l, const char* what) {
  EXPECT_EQ(l.Type, 1) << what;
  EXPECT_EQ(l.Count, 0) << what;
  EXPECT_EQ(l.Name, "No Name") << what;
  EXPECT_EQ(l.Version, "n/a") << what;
  EXPECT_EQ(l.Language, "VBScript") << what;
  EXPECT_EQ(l.Author, "Nobody") << what;
  EXPECT_EQ(l.Copyright, "No Copyright") << what;
  EXPECT_EQ(l.ContactURL, "") << what;
  EXPECT_EQ(l.Warning, "") << what;
  EXPECT_EQ(l.OSVersion, "") << what;
  EXPECT_TRUE(l.AdminRights) << what;
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(l.GetUIPath(i), "") << what;
  for (int i = 1; i <= 21; ++i) EXPECT_EQ(l.GetDescription(i), "") << what;
}

TEST_F(PluginLoaderTest, ReadsEveryKeyOfAFullLoad) {
  TPluginLoader l;
  ExpectResetState(l, "before any load");
  EXPECT_FALSE(l.LoadOnlyTypeInfo);

  l.LoadPluginFile(machine.Sample("full.plugin"));
  EXPECT_EQ(l.File, "Velmora Systems Tarnix Plugin 6.0");
  EXPECT_EQ(l.Type, 6);
  EXPECT_EQ(l.Count, 2);
  EXPECT_EQ(l.Name, "Show Hidden Files");
  // UIPATH wins over UIPATH n and loses one backslash at each end.
  EXPECT_EQ(l.GetUIPath(1), "Explorer\\Files");
  EXPECT_EQ(l.GetUIPath(2), "");
  EXPECT_EQ(l.Warning, "1");
  EXPECT_EQ(l.OSVersion, "0101011");
  EXPECT_EQ(l.Version, "1.2");
  EXPECT_EQ(l.Language, "VBScript");
  EXPECT_EQ(l.Author, "Jane Doe");
  EXPECT_EQ(l.Copyright, "(c) 2004 Jane Doe");
  EXPECT_EQ(l.ContactURL, "mailto:jane@example.org");
  EXPECT_FALSE(l.AdminRights);
  EXPECT_EQ(l.GetDescription(1), "Shows files that carry the hidden attribute.");
  EXPECT_EQ(l.GetDescription(2), "Second line of the description.");
  EXPECT_EQ(l.GetComment(1), "First comment");
  EXPECT_EQ(l.GetComment(20), "Last comment");
  EXPECT_EQ(l.GetComment(21), "");
  EXPECT_EQ(l.GetElementText(1), "Show hidden files");
  EXPECT_EQ(l.GetElementText(2), "Show protected system files");
  EXPECT_EQ(l.GetData(1), "data one");
  EXPECT_EQ(l.GetData(5), "data five");
  EXPECT_EQ(l.GetData(6), "");
  EXPECT_EQ(l.GetBodyStart(), 23);
  EXPECT_EQ(l.GetBodyLine(1), "Sub Plugin_Initialize()");
  EXPECT_EQ(l.GetCode().substr(0, 25), "Sub Plugin_Initialize()\r\n");
  EXPECT_EQ(l.Name, "Show Hidden Files") << "the header line wins over the body";

  for (int bad : {0, 7, -1}) {
    EXPECT_THROW((void)l.GetUIPath(bad), ERangeError) << bad;
    EXPECT_THROW((void)l.GetElementText(bad), ERangeError) << bad;
    EXPECT_THROW((void)l.GetData(bad), ERangeError) << bad;
  }
  for (int bad : {0, 22}) {
    EXPECT_THROW((void)l.GetComment(bad), ERangeError) << bad;
    EXPECT_THROW((void)l.GetDescription(bad), ERangeError) << bad;
  }
}

TEST_F(PluginLoaderTest, TypeInfoLoadSkipsCodeAndFullLoadKeys) {
  TPluginLoader l;
  l.LoadOnlyTypeInfo = true;
  l.LoadPluginFile(machine.Sample("full.plugin"));
  EXPECT_EQ(l.Name, "Show Hidden Files");
  EXPECT_EQ(l.Author, "Jane Doe");
  EXPECT_FALSE(l.AdminRights);
  EXPECT_EQ(l.GetCode(), "");
  EXPECT_EQ(l.GetDescription(1), "");
  EXPECT_EQ(l.GetComment(1), "");
  EXPECT_EQ(l.GetElementText(1), "");
  EXPECT_EQ(l.GetData(1), "");
  l.ResetDefaults();
  EXPECT_FALSE(l.LoadOnlyTypeInfo);
}

TEST_F(PluginLoaderTest, OptionalKeysReadEmptyAfterALoad) {
  TPluginLoader l;
  l.LoadPluginFile(machine.Sample("bodystart.plugin"));
  EXPECT_EQ(l.File, "Brix Tarnix Plugin 3.0");
  EXPECT_EQ(l.GetUIPath(1), "First\\Place");
  EXPECT_EQ(l.GetUIPath(2), "Second\\Place");
  EXPECT_EQ(l.GetUIPath(3), "");
  EXPECT_EQ(l.GetUIPath(4), "Fourth");
  EXPECT_EQ(l.Language, "") << "no LANGUAGE key: an empty language name";
  EXPECT_EQ(l.Copyright, "");
  EXPECT_EQ(l.Warning, "");
  EXPECT_TRUE(l.AdminRights) << "\"no\" means rights are needed";
  EXPECT_EQ(l.GetComment(1), "taken from the body");

  // Every identification line is accepted, and ADMINRIGHTS other than exactly "0" needs rights.
  const std::string name = "C:\\data\\p.plugin";
  for (const char* id : {"Velmora Systems Tarnix Plugin 3.1", "Velmora Systems Tarnix Plugin 5.0"}) {
    for (const char* rights : {"\"ADMINRIGHTS\"=\"\"", "\"ADMINRIGHTS\"=\" 0 \"", "\"ADMINRIGHTS\"=\"00\""}) {
      machine.Write(name, Header({std::string("\"FILE\"=\"") + id + "\"", "\"TYPE\"=9", "\"COUNT\"=5",
                              "\"NAME\"=n", "\"UIPATH\"=u", rights}));
      TPluginLoader p;
      p.LoadPluginFile(name);
      EXPECT_EQ(p.Type, 9);
      EXPECT_EQ(p.Count, 5);
      EXPECT_EQ(p.AdminRights, std::string(rights) != "\"ADMINRIGHTS\"=\" 0 \"") << rights;
    }
  }
}

struct FailureCase {
  const char* what;
  std::vector<std::string> header;  // empty: no file at all
  std::string message;              // %f: the file name
  int type;
  int count;
  std::string nameAfter;
};

TEST_F(PluginLoaderTest, ValidationTableWithMessagesAndStateLeft) {
  const std::string ok = "\"FILE\"=\"Velmora Systems Tarnix Plugin 6.0\"";
  const std::vector<FailureCase> cases = {
      {"missing file", {}, "Unable to open Tarnix Pro plugin \"%f\"", 1, 0, "No Name"},
      {"wrong identification", {"\"FILE\"=\"Velmora Systems Tarnix Plugin 7.0\"", "\"TYPE\"=1"},
       "File \"%f\" is not a Tarnix Pro plugin", 1, 0, "No Name"},
      {"identification in other case", {"\"FILE\"=\"velmora systems tarnix plugin 6.0\""},
       "File \"%f\" is not a Tarnix Pro plugin", 1, 0, "No Name"},
      {"no identification", {"\"TYPE\"=1", "\"COUNT\"=1"}, "File \"%f\" is not a Tarnix Pro plugin", 1, 0,
       "No Name"},
      {"type not a number", {ok, "\"TYPE\"=\"six\"", "\"COUNT\"=1"},
       "The type \"0\" is not a valid Tarnix Pro plugin type", 1, 0, "No Name"},
      {"type 10", {ok, "\"TYPE\"=10", "\"COUNT\"=1"}, "The type \"10\" is not a valid Tarnix Pro plugin type",
       1, 0, "No Name"},
      {"type missing", {ok, "\"COUNT\"=1"}, "The type \"0\" is not a valid Tarnix Pro plugin type", 1, 0,
       "No Name"},
      {"count 6", {ok, "\"TYPE\"=8", "\"COUNT\"=6"}, "The value \"6\" is not valid for the COUNT parameter", 8,
       0, "No Name"},
      {"count missing", {ok, "\"TYPE\"=8", "\"NAME\"=n"}, "The value \"0\" is not valid for the COUNT parameter",
       8, 0, "No Name"},
      {"count negative", {ok, "\"TYPE\"=8", "\"COUNT\"=-1"},
       "The value \"-1\" is not valid for the COUNT parameter", 8, 0, "No Name"},
      {"name of two quotes", {ok, "\"TYPE\"=2", "\"COUNT\"=3", "\"NAME\"=\"\""},
       "The parameter NAME can not be empty", 2, 3, "No Name"},
      {"name missing", {ok, "\"TYPE\"=2", "\"COUNT\"=3", "\"UIPATH\"=u"}, "The parameter NAME can not be empty",
       2, 3, "No Name"},
      {"no UI path", {ok, "\"TYPE\"=2", "\"COUNT\"=3", "\"NAME\"=n"}, "The parameter UIPATH can not be empty", 2,
       3, "n"},
      {"UI path of one backslash", {ok, "\"TYPE\"=2", "\"COUNT\"=3", "\"NAME\"=n", "\"UIPATH\"=\"\\\""},
       "The parameter UIPATH can not be empty", 2, 3, "n"},
      {"only a second UI path", {ok, "\"TYPE\"=2", "\"COUNT\"=3", "\"NAME\"=n", "\"UIPATH 2\"=x"},
       "The parameter UIPATH can not be empty", 2, 3, "n"},
  };
  // A "%" in the file name stays plain text in the message and in its ending.
  const std::string name = "C:\\data\\100%s plugin.plugin";
  for (const auto& c : cases) {
    std::filesystem::remove(machine.Host(name));
    if (!c.header.empty()) machine.Write(name, Header(c.header));
    TPluginLoader l;
    try {
      l.LoadPluginFile(name);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const ETarnixException& e) {
      std::string expected = c.message;
      if (const auto p = expected.find("%f"); p != std::string::npos) expected.replace(p, 2, name);
      EXPECT_EQ(e.Message(), expected + PluginEnding(name)) << c.what;
    }
    EXPECT_EQ(l.Type, c.type) << c.what;
    EXPECT_EQ(l.Count, c.count) << c.what;
    EXPECT_EQ(l.Name, c.nameAfter) << c.what;
    // Keys after the failing check keep their reset values.
    EXPECT_EQ(l.Author, "Nobody") << c.what;
    EXPECT_EQ(l.Version, "n/a") << c.what;
    EXPECT_EQ(l.Language, "VBScript") << c.what;
  }

  // The UI paths read before the UIPATH check stay.
  machine.Write(name, Header({ok, "\"TYPE\"=2", "\"COUNT\"=3", "\"NAME\"=n", "\"UIPATH 2\"=\\x\\"}));
  TPluginLoader l;
  EXPECT_THROW(l.LoadPluginFile(name), ETarnixException);
  EXPECT_EQ(l.GetUIPath(2), "x");
}

TEST_F(PluginLoaderTest, FolderInPlaceOfAFileCannotBeOpened) {
  TPluginLoader l;
  for (const std::string name : {"C:\\windows", "C:\\windows\\", "X:\\no drive.plugin", ""}) {
    try {
      l.LoadPluginFile(name);
      ADD_FAILURE() << "loaded " << name;
    } catch (const ETarnixException& e) {
      EXPECT_EQ(e.Message(), "Unable to open Tarnix Pro plugin \"" + name + "\"" + PluginEnding(name));
    }
  }
}

TEST_F(PluginLoaderTest, StripBackslashes) {
  EXPECT_EQ(TPluginLoader::StripBackslashes("\\a\\b\\"), "a\\b");
  EXPECT_EQ(TPluginLoader::StripBackslashes("\\\\a\\\\"), "\\a\\");
  EXPECT_EQ(TPluginLoader::StripBackslashes("\\"), "");
  EXPECT_EQ(TPluginLoader::StripBackslashes(""), "");
  EXPECT_EQ(TPluginLoader::StripBackslashes("a"), "a");
}

void ExpectWizardReset(const TWizardFile& w, const char* what) {
  EXPECT_EQ(w.FileName, "") << what;
  EXPECT_EQ(w.Name, "No Name") << what;
  EXPECT_EQ(w.UIPath, "No Path") << what;
  EXPECT_EQ(w.Author, "Nobody") << what;
  EXPECT_EQ(w.Copyright, "No Copyright") << what;
  EXPECT_EQ(w.Version, "n/a") << what;
  EXPECT_EQ(w.ContactURL, "") << what;
  EXPECT_EQ(w.Count, 0) << what;
  EXPECT_EQ(w.GetPlugin(1), "") << what;
  EXPECT_EQ(w.GetWelcome(1), "") << what;
}

TEST_F(WizardFileTest, LoadsAWizardAndCountsLeadingSteps) {
  TWizardFile w;
  ExpectWizardReset(w, "new");
  const std::string name = machine.Sample("steps.wizard");
  w.Load(name, "");
  EXPECT_EQ(w.FileName, name);
  EXPECT_EQ(w.Name, "Tidy Explorer");
  EXPECT_EQ(w.UIPath, "\\Explorer\\Tidy\\") << "backslashes kept";
  EXPECT_EQ(w.Author, "Jane Doe");
  EXPECT_EQ(w.Copyright, "(c) 2005");
  EXPECT_EQ(w.Version, "4.1");
  EXPECT_EQ(w.ContactURL, "https://example.org/");
  EXPECT_EQ(w.Count, 2) << "PLUGIN 3 is missing";
  EXPECT_EQ(w.GetPlugin(4), "fourth.plugin");
  EXPECT_EQ(w.GetPlugin(30), "");
  EXPECT_EQ(w.GetComment(1), "comment one");
  EXPECT_EQ(w.GetWelcome(1), "Welcome!");
  EXPECT_EQ(w.GetWelcome(20), "Last welcome line");
  EXPECT_THROW((void)w.GetPlugin(31), ERangeError);
  EXPECT_THROW((void)w.GetWelcome(21), ERangeError);
  EXPECT_THROW((void)w.GetComment(0), ERangeError);

  w.Reset();
  ExpectWizardReset(w, "after Reset");
}

TEST_F(WizardFileTest, FailuresCarryTheWizardEndingAndLeaveTheResetState) {
  const std::string bad = "C:\\data\\bad%s.wizard";
  machine.Write(bad, "\"FILE\"=\"Velmora Systems Tarnix Wizard 4.1\"\r\n\"NAME\"=\"x\"\r\n");
  TWizardFile w;
  w.Load(machine.Sample("steps.wizard"), "");
  try {
    w.Load(bad, "");
    ADD_FAILURE() << "loaded";
  } catch (const ETarnixException& e) {
    EXPECT_EQ(e.Message(), "File \"" + bad + "\" is not a Tarnix Pro Wizard" + WizardEnding(bad));
  }
  ExpectWizardReset(w, "wrong identification");

  const std::string missing = "C:\\data\\missing.wizard";
  try {
    w.Load(missing, "C:\\data\\");
    ADD_FAILURE() << "loaded";
  } catch (const ETarnixException& e) {
    EXPECT_EQ(e.Message(), "Unable to open Tarnix Pro Wizard \"" + missing + "\"" + WizardEnding(missing));
  }
  ExpectWizardReset(w, "missing file");
}

TEST_F(WizardFileTest, BareNameIsLookedForInTheWizardFolderUnlessItExists) {
  const auto wizard = [](const char* name) {
    return std::string("\"FILE\"=\"Velmora Systems Tarnix Wizard 4.0\"\r\n\"NAME\"=\"") + name + "\"\r\n";
  };
  machine.Write("C:\\current\\w.wizard", wizard("in the current folder"));
  machine.Write("C:\\Wizards\\w.wizard", wizard("in the wizard folder"));
  const std::string wizardDir = "C:\\Wizards\\";

  ASSERT_TRUE(platform::set_current_directory("C:\\current"));
  TWizardFile w;
  w.Load("w.wizard", wizardDir);
  EXPECT_EQ(w.Name, "in the current folder");
  EXPECT_EQ(w.FileName, "w.wizard");

  ASSERT_TRUE(platform::set_current_directory("C:\\"));
  w.Load("w.wizard", wizardDir);
  EXPECT_EQ(w.Name, "in the wizard folder");
  EXPECT_EQ(w.FileName, "w.wizard") << "the name handed over, not the resolved one";

  // A name holding a backslash is never looked for in the wizard folder.
  EXPECT_THROW(w.Load("sub\\w.wizard", wizardDir), ETarnixException);
  EXPECT_THROW(w.Load(".\\w.wizard", wizardDir), ETarnixException);
}

}  // namespace
