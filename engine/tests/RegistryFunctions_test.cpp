// The registry functions of nqset: the path grammar, reads, writes and deletes with their record
// lines, the guard of the suite's own settings and redirection into loaded hives.
#include "engine/RegistryFunctions.h"

#include "engine/TarnixException.h"
#include "engine/tests/InnerPluginTestSupport.h"
#include "platform/registry/regf_create.h"

#include <gtest/gtest.h>

namespace {

using engine_test::NqsetTest;
using platform::RegKey;
using platform::RegValue;
using platform::com::Variant;

std::string ParseError(TInnerPlugin_Registry& registry, const std::string& path, bool marker) {
  try {
    registry.ParseRegPath(path, marker);
  } catch (const ETarnixException& e) {
    return e.what();
  }
  return "";
}

TEST_F(NqsetTest, PathGrammar) {
  TInnerPlugin_Registry registry(*values);
  struct Case {
    std::string path;
    bool marker;
    std::string rootName, keyPath, valueName, error;
  };
  const std::string incomplete = "Unable to open registry-path \"%\" - the path is not complete";
  const std::vector<Case> cases = {
      {"HKCU\\Software\\X\\dir\\\\file", false, "HKEY_CURRENT_USER", "\\Software\\X", "dir\\file", ""},
      {"hkcu\\Software\\V", false, "HKEY_CURRENT_USER", "\\Software", "V", ""},
      {"HKEY_CURRENT_USER\\Software\\V", false, "HKEY_CURRENT_USER", "\\Software", "V", ""},
      {"HkLm\\Software\\A\\B\\V", false, "HKEY_LOCAL_MACHINE", "\\Software\\A\\B", "V", ""},
      {"HKCR\\.txt\\@", false, "HKEY_CLASSES_ROOT", "\\.txt", "", ""},
      {"HKEY_USERS\\.Default\\V", false, "HKEY_USERS", "\\.Default", "V", ""},
      {"HKUS\\.Default", true, "HKEY_USERS", "\\.Default", "", ""},
      {"HKCU\\Val", true, "HKEY_CURRENT_USER", "\\Val", "", ""},
      {"HKCU\\Software\\", true, "HKEY_CURRENT_USER", "\\Software", "", ""},
      {"HKCU\\Software\\X\\", false, "HKEY_CURRENT_USER", "\\Software", "X", ""},
      {"HKCU\\Val", false, "", "", "", "Unable to open registry-path \"HKCU\\Val\" - the path is not complete"},
      {"HKCU\\Software\\", false, "", "", "",
       "Unable to open registry-path \"HKCU\\Software\\\" - the path is not complete"},
      {"HKCU", true, "", "", "", "Unable to open registry-path \"HKCU\" - the path is not complete"},
      {"HKCU\\", true, "", "", "", "Unable to open registry-path \"HKCU\\\" - the path is not complete"},
      {"HKU\\Software\\V", false, "", "", "",
       "The value \"HKU\" is not a valid registry-root hive (HKLM, HKCU, HKCR or HKUS)"},
      {"hkey_current_config\\Software\\V", false, "", "", "",
       "The value \"HKEY_CURRENT_CONFIG\" is not a valid registry-root hive (HKLM, HKCU, HKCR or HKUS)"},
      // An escaped backslash at the edge of a key name leaves an empty key name.
      {"HKCU\\A\\\\\\B\\V", false, "", "", "",
       "Unable to open registry-path \"HKCU\\A\\\\\\B\\V\" - the path is not complete"},
  };
  for (const Case& c : cases) {
    const std::string error = ParseError(registry, c.path, c.marker);
    EXPECT_EQ(error, c.error) << c.path;
    if (!c.error.empty()) continue;
    EXPECT_EQ(registry.Parsed().RootName, c.rootName) << c.path;
    EXPECT_EQ(registry.Parsed().KeyPath, c.keyPath) << c.path;
    EXPECT_EQ(registry.Parsed().ValueName, c.valueName) << c.path;
    EXPECT_FALSE(registry.Parsed().Redirected);
  }
}

TEST_F(NqsetTest, TheSuitesOwnKeysAreRefusedInEverySpelling) {
  values->RecordFile.SetRecording(true);  // writes are described, so the guard acts before any question
  const std::string guard =
      "The plugin has tried to access the registry settings of Tarnix Pro! The plugin is very dangerous "
      "and should be deleted!!!";
  const std::vector<std::string> paths = {
      "HKCU\\Software\\Velmora Systems\\Tarnix Pro\\V",
      "HKCU\\SOFTWARE\\velmora systems\\TARNIX PRO\\V",
      "HKCU\\Software\\Velmora Systems\\Tarnix Pro\\Window Locations\\V",
      "HKCU\\Software\\\\Velmora Systems\\Tarnix Pro\\V",      // escaped backslash joins again
      "HKCU\\Software\\\\\\Velmora Systems\\Tarnix Pro\\V",    // doubled separator
      "HKLM\\Software\\Velmora Systems\\Tarnix Pro\\V",
      "HKUS\\S-1-5-21-0-0-0-1000\\Software\\Velmora Systems\\Tarnix Pro\\V",
      "HKCR\\Software\\Velmora Systems\\Tarnix Pro\\V",
  };
  pluginOptions->flags["SafeMode"] = true;
  for (const std::string& path : paths) {
    EXPECT_EQ(Init("x = RegReadValue(" + Q(path) + ")"), guard) << path;
    EXPECT_EQ(Init("x = RegValueExists(" + Q(path) + ")"), guard) << path;
    EXPECT_EQ(Init("x = RegPathExists(" + Q(path) + ")"), guard) << path;
    EXPECT_EQ(Init("x = RegEnumValues(" + Q(path) + ")"), guard) << path;
    EXPECT_EQ(Apply("RegWriteValue " + Q(path) + ", \"1\", 1"), guard) << path;
    EXPECT_EQ(Apply("RegDeletePath " + Q(path + "\\")), guard) << path;
  }
  EXPECT_TRUE(platform::ui::shown().empty());
  EXPECT_TRUE(values->RecordFile.Lines.empty());
  RegKey key;
  EXPECT_NE(platform::reg_open_key(platform::HKEY_CURRENT_USER, "Software\\Velmora Systems", platform::kKeyRead, key),
            platform::kErrorSuccess);
  // A neighbour of the suite's key is an ordinary key.
  pluginOptions->flags["SafeMode"] = false;
  EXPECT_EQ(Apply("RegWriteValue \"HKCU\\Software\\Velmora Systems\\Other\\V\", \"1\", 1"), "");
}

struct WriteCase {
  std::string value;  // VBScript expression
  int type;
  std::string error;       // empty: the write succeeds
  std::uint32_t regType;   // stored type
  std::vector<std::uint8_t> bytes;
  std::string recordLine;  // the value line of the record
};

std::vector<std::uint8_t> Utf16(std::initializer_list<std::uint16_t> units) {
  std::vector<std::uint8_t> out;
  for (std::uint16_t u : units) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

TEST_F(NqsetTest, WriteValueTypesStoreAndRecord) {
  const std::string path = "HKCU\\Software\\W\\V";
  const std::string tooLong = "The value \"%\" could not be written to the registry path \"" + path + "\"";
  std::vector<std::uint8_t> bytes513(513, 0xAA);
  const std::vector<WriteCase> cases = {
      {"\"a\"\"b\\c\"", 1, "", platform::kRegSz, Utf16({'a', '"', 'b', '\\', 'c', 0}), "\"V\"=\"a\\\"b\\\\c\""},
      {"\"4294967295\"", 2, "", platform::kRegDword, {0xFF, 0xFF, 0xFF, 0xFF}, "\"V\"=dword:FFFFFFFF"},
      {"-1", 2, "", platform::kRegDword, {0xFF, 0xFF, 0xFF, 0xFF}, "\"V\"=dword:FFFFFFFF"},
      {"42", 2, "", platform::kRegDword, {42, 0, 0, 0}, "\"V\"=dword:0000002A"},
      {"2147483640", 2, "", platform::kRegDword, {0xF8, 0xFF, 0xFF, 0x7F}, "\"V\"=dword:7FFFFFF8"},
      {"-2147483648", 2, "", platform::kRegDword, {0, 0, 0, 0x80}, "\"V\"=dword:80000000"},
      {"4294967296", 2, "The value \"4294967296\" could not be written to the registry path \"" + path + "\"", 0, {}, ""},
      {"\"ten\"", 2, "'ten' is not a valid integer value", 0, {}, ""},
      {"\"0a1B\"", 3, "", platform::kRegBinary, {0x0A, 0x1B}, "\"V\"=hex:0A,1B"},
      {"\"0a1\"", 3, "", platform::kRegBinary, {0x0A}, "\"V\"=hex:0A"},
      {"\"\"", 3, "", platform::kRegBinary, {}, "\"V\"=hex:"},
      {"String(1026, \"a\")", 3, "", platform::kRegBinary, bytes513, ""},
      {"String(1028, \"a\")", 3, "The value \"aa\" could not be written to the registry - an pharser error has occurred",
       0, {}, ""},
      {"\"AB\"", 4, "", platform::kRegExpandSz, Utf16({'A', 'B', 0}), "\"V\"=hex(2):41,42,00"},
      {"\"%PATH%\\\u00e4\"", 4, "", platform::kRegExpandSz, Utf16({'%', 'P', 'A', 'T', 'H', '%', '\\', 0xE4, 0}),
       "\"V\"=hex(2):25,50,41,54,48,25,5C,E4,00"},
      {"Array(\"ab\", \"c\")", 5, "", platform::kRegMultiSz, Utf16({'a', 'b', 0, 'c', 0, 0}),
       "\"V\"=hex(7):61,62,00,63,00,00"},
      {"Array()", 5, "", platform::kRegMultiSz, Utf16({0}), "\"V\"=hex(7):00"},
      {"\"x\"", 5,
       "The registry value \"" + path + "\" could not be set as the value used as parameter is not an one-dimensional array",
       0, {}, ""},
      {"1", 7, "The value \"7\" as TYPE parameter for RegWriteValue() is not known", 0, {}, ""},
  };
  values->RecordFile.SetRecording(true);
  for (const WriteCase& c : cases) {
    ASSERT_EQ(Apply("On Error Resume Next\nRegDeleteValue " + Q(path)), "");
    values->RecordFile.SetRecording(true);
    EXPECT_EQ(Apply("RegWriteValue " + Q(path) + ", " + c.value + ", " + std::to_string(c.type)), c.error) << c.value;
    RegKey key;
    RegValue stored;
    const bool exists =
        platform::reg_open_key(platform::HKEY_CURRENT_USER, "Software\\W", platform::kKeyRead, key) == 0 &&
        platform::reg_query_value(key, "V", stored) == 0;
    if (!c.error.empty()) {
      EXPECT_FALSE(exists) << c.value;
      EXPECT_TRUE(values->RecordFile.Lines.empty()) << c.value;
      continue;
    }
    ASSERT_TRUE(exists) << c.value;
    EXPECT_EQ(stored.type, c.regType) << c.value;
    EXPECT_EQ(stored.data, c.bytes) << c.value;
    ASSERT_EQ(values->RecordFile.Lines.size(), 3u) << c.value;
    EXPECT_EQ(values->RecordFile.Lines[0], "[HKEY_CURRENT_USER\\Software\\W]");
    if (!c.recordLine.empty()) {
      EXPECT_EQ(values->RecordFile.Lines[1], c.recordLine) << c.value;
    }
  }
  EXPECT_TRUE(values->RegUserChanged);
  EXPECT_FALSE(values->RegMachineChanged);
}

TEST_F(NqsetTest, RecordTextOfNamesWithBackslashesAndQuotes) {
  values->RecordFile.SetRecording(true);
  ASSERT_EQ(Apply("RegWriteValue \"HKCU\\Software\\X\\dir\\\\fi\"\"le\", \"v\", 1"), "");
  ASSERT_EQ(values->RecordFile.Lines.size(), 3u);
  EXPECT_EQ(values->RecordFile.Lines[1], "\"dir\\\\fi\\\"le\"=\"v\"");
  EXPECT_EQ(EvalText("RegReadValue(\"HKCU\\Software\\X\\dir\\\\fi\"\"le\")"), "v");
  // A value that a REGEDIT4 line cannot carry becomes a warning block.
  ASSERT_EQ(Apply("RegWriteValue \"HKCU\\Software\\X\\multi\", \"a\" & vbLf & \"b\", 1"), "");
  EXPECT_TRUE(values->RecordFile.WarningsIssued());
  ASSERT_EQ(values->RecordFile.Lines.size(), 9u);  // the action's second line is a comment too
  EXPECT_EQ(values->RecordFile.Lines[5].rfind("; Action: Write [a", 0), 0u);
  // So does a character that Windows-1252 has no code for, in the hex forms too.
  values->RecordFile.SetRecording(true);
  ASSERT_EQ(Apply("RegWriteValue \"HKCU\\Software\\X\\e\", \"\xCE\xA9\", 4\n"
                  "RegWriteValue \"HKCU\\Software\\X\\m\", Array(\"a\", \"\xCE\xA9\"), 5"), "");
  ASSERT_EQ(values->RecordFile.Lines.size(), 10u);
  EXPECT_EQ(values->RecordFile.Lines[2], "; Action: Write [\xCE\xA9] to the registry path [HKCU\\Software\\X\\e]");
  EXPECT_EQ(values->RecordFile.Lines[7], "; Action: Write [a|\xCE\xA9|] to the registry path [HKCU\\Software\\X\\m]");
}

TEST_F(NqsetTest, ReadValueTypes) {
  RegKey key;
  ASSERT_EQ(platform::reg_create_key(platform::HKEY_CURRENT_USER, "Software\\R", platform::kKeyAllAccess, key), 0u);
  auto set = [&](const char* name, std::uint32_t type, std::vector<std::uint8_t> data) {
    ASSERT_EQ(platform::reg_set_value(key, name, type, data), 0u);
  };
  set("sz", platform::kRegSz, Utf16({'h', 'i', 0}));
  set("exp", platform::kRegExpandSz, Utf16({'%', 'X', '%', 0}));
  set("dw", platform::kRegDword, {0xFF, 0xFF, 0xFF, 0xFF});
  set("dw8", platform::kRegDword, {1, 0, 0, 0, 0, 0, 0, 0});
  set("bin", platform::kRegBinary, {0x00, 0xAB, 0x1F});
  set("bin512", platform::kRegBinary, std::vector<std::uint8_t>(512, 1));
  set("bin513", platform::kRegBinary, std::vector<std::uint8_t>(513, 1));
  set("multi", platform::kRegMultiSz, Utf16({'a', 0, 0, 'b', 0, 0}));
  set("multi1", platform::kRegMultiSz, Utf16({0}));
  set("multi2", platform::kRegMultiSz, Utf16({0, 0}));
  set("q", platform::kRegQword, {1, 0, 0, 0, 0, 0, 0, 0});
  const std::string p = "HKCU\\Software\\R\\";
  EXPECT_EQ(Eval("RegReadValue(\"" + p + "sz\")"), Variant::from_string("hi"));
  EXPECT_EQ(Eval("RegReadValue(\"" + p + "exp\")"), Variant::from_string("%X%"));
  EXPECT_EQ(Eval("RegReadValue(\"" + p + "dw\")"), Variant::from_string("4294967295"));
  EXPECT_EQ(Eval("RegReadValue(\"" + p + "bin\")"), Variant::from_string("00AB1F"));
  EXPECT_EQ(EvalText("Len(RegReadValue(\"" + p + "bin512\"))"), "1024");
  EXPECT_EQ(EvalText("Join(RegReadValue(\"" + p + "multi\"), \"|\")"), "a||b");
  EXPECT_EQ(EvalText("UBound(RegReadValue(\"" + p + "multi1\"))"), "-1");
  EXPECT_EQ(EvalText("UBound(RegReadValue(\"" + p + "multi2\"))"), "0");
  EXPECT_TRUE(Eval("IsEmpty(RegReadValue(\"" + p + "missing\"))").as_bool());
  EXPECT_TRUE(Eval("IsEmpty(RegReadValue(\"HKCU\\Software\\Nowhere\\V\"))").as_bool());
  EXPECT_EQ(Init("x = RegReadValue(\"" + p + "dw8\")"),
            "Unable to read the DWORD Value \"" + p + "dw8\" from registry - the returned value is to big to be "
            "handled correctly");
  EXPECT_EQ(Init("x = RegReadValue(\"" + p + "bin513\")"),
            "Unable to read the BINARY value \"" + p + "bin513\" from registry - an error occurred while reading "
            "the binary data");
  EXPECT_EQ(Init("x = RegReadValue(\"" + p + "q\")"),
            "Unable to read \"" + p + "q\" from registry - the type of the requested value is unknown");

  const std::vector<std::pair<std::string, int>> types = {{"sz", 1}, {"dw", 2}, {"bin", 3}, {"exp", 4}, {"multi", 5}};
  for (const auto& [name, type] : types) EXPECT_EQ(Eval("RegValueType(\"" + p + name + "\")"), Variant::from_i4(type));
  EXPECT_EQ(Init("x = RegValueType(\"" + p + "missing\")"),
            "Unable to retrieve the type of value \"" + p + "missing\" as it does not exist in the registry");
  EXPECT_EQ(Init("x = RegValueType(\"" + p + "q\")"),
            "Unable to read \"" + p + "q\" from registry - the type of the requested value is unknown");
}

TEST_F(NqsetTest, ValueExistsAndEnumerations) {
  RegKey key;
  ASSERT_EQ(platform::reg_create_key(platform::HKEY_CURRENT_USER, "Software\\E\\Sub1", platform::kKeyAllAccess, key), 0u);
  ASSERT_EQ(platform::reg_create_key(platform::HKEY_CURRENT_USER, "Software\\E\\Sub2", platform::kKeyAllAccess, key), 0u);
  ASSERT_EQ(platform::reg_create_key(platform::HKEY_CURRENT_USER, "Software\\E", platform::kKeyAllAccess, key), 0u);
  EXPECT_FALSE(Eval("RegValueExists(\"HKCU\\Software\\E\\@\")").as_bool()) << "no default value";
  ASSERT_EQ(platform::reg_set_value(key, "", RegValue::from_string("")), 0u);
  EXPECT_FALSE(Eval("RegValueExists(\"HKCU\\Software\\E\\@\")").as_bool()) << "an empty default counts as absent";
  ASSERT_EQ(platform::reg_set_value(key, "", RegValue::from_dword(1)), 0u);
  EXPECT_TRUE(Eval("RegValueExists(\"HKCU\\Software\\E\\@\")").as_bool()) << "a default of another type";
  ASSERT_EQ(platform::reg_set_value(key, "", RegValue::from_string("d")), 0u);
  EXPECT_TRUE(Eval("RegValueExists(\"HKCU\\Software\\E\\@\")").as_bool());
  ASSERT_EQ(platform::reg_set_value(key, "one", RegValue::from_string("1")), 0u);
  ASSERT_EQ(platform::reg_set_value(key, "two", RegValue::from_dword(2)), 0u);
  EXPECT_TRUE(Eval("RegValueExists(\"HKCU\\Software\\E\\one\")").as_bool());
  EXPECT_FALSE(Eval("RegValueExists(\"HKCU\\Software\\E\\three\")").as_bool());
  EXPECT_FALSE(Eval("RegValueExists(\"HKCU\\Software\\Nowhere\\one\")").as_bool());

  EXPECT_EQ(Eval("RegEnumValues(\"HKCU\\Software\\E\")"), Variant::from_i4(2));
  EXPECT_EQ(EvalText("RegEnumElement(1) & \",\" & RegEnumElement(2)"), "one,two");
  EXPECT_EQ(Eval("RegEnumPaths(\"HKCU\\Software\\E\\\")"), Variant::from_i4(2));
  EXPECT_EQ(EvalText("RegEnumElement(1) & \",\" & RegEnumElement(2)"), "Sub1,Sub2");
  EXPECT_EQ(Init("x = RegEnumElement(3)"), "List index out of bounds (3)");
  EXPECT_EQ(Init("x = RegEnumElement(0)"), "List index out of bounds (0)");
  EXPECT_EQ(Eval("RegEnumPaths(\"HKCU\\Software\\Nowhere\")"), Variant::from_i4(0));
  EXPECT_TRUE(Eval("RegPathExists(\"HKCU\\Software\\E\\Sub1\")").as_bool());
  EXPECT_FALSE(Eval("RegPathExists(\"HKCU\\Software\\E\\Sub3\")").as_bool());
  EXPECT_EQ(Init("x = RegEnumPaths(\"HKCU\")"), "Unable to open registry-path \"HKCU\" - the path is not complete");
}

TEST_F(NqsetTest, DeletesFailOnSubkeysAndRecordNothing) {
  RegKey key;
  ASSERT_EQ(platform::reg_create_key(platform::HKEY_CURRENT_USER, "Software\\D\\One", platform::kKeyAllAccess, key), 0u);
  ASSERT_EQ(platform::reg_set_value(key, "v", RegValue::from_string("1")), 0u);
  ASSERT_EQ(platform::reg_create_key(platform::HKEY_CURRENT_USER, "Software\\D\\Two", platform::kKeyAllAccess, key), 0u);
  ASSERT_EQ(platform::reg_set_value(key, "a", RegValue::from_string("1")), 0u);
  ASSERT_EQ(platform::reg_set_value(key, "b", RegValue::from_string("1")), 0u);
  ASSERT_EQ(platform::reg_create_key(platform::HKEY_CURRENT_USER, "Software\\D\\Parent\\Child", platform::kKeyAllAccess, key), 0u);
  values->RecordFile.SetRecording(true);
  const std::string notEmpty = "The path \"%\" could not been deleted because it contains sub-keys and/or values";
  auto text = [](std::string t, const std::string& p) { return t.replace(t.find('%'), 1, p); };
  EXPECT_EQ(Apply("RegDeletePath \"HKCU\\Software\\D\\Two\\\""), text(notEmpty, "HKCU\\Software\\D\\Two\\"));
  EXPECT_EQ(Apply("RegDeletePath \"HKCU\\Software\\D\\Parent\\\""), text(notEmpty, "HKCU\\Software\\D\\Parent\\"));
  EXPECT_EQ(Apply("RegDeletePath \"HKCU\\Software\\D\\Gone\\\""),
            "Unable to delete the path \"HKCU\\Software\\D\\Gone\\\" from the registry as the information about "
            "this path could not be retrieved");
  EXPECT_EQ(Apply("RegDeleteValue \"HKCU\\Software\\D\\One\\missing\""),
            "The value \"HKCU\\Software\\D\\One\\missing\" could not been deleted from the registry; maybe permisson "
            "denied or this value does simply not exist");
  EXPECT_TRUE(values->RecordFile.Lines.empty());
  EXPECT_FALSE(values->RegUserChanged);
  EXPECT_TRUE(Eval("RegPathExists(\"HKCU\\Software\\D\\Two\")").as_bool());
  EXPECT_TRUE(Eval("RegPathExists(\"HKCU\\Software\\D\\Parent\\Child\")").as_bool());

  // One value of any name goes with its key; the record deletes that key, not its parent.
  ASSERT_EQ(Apply("RegDeletePath \"HKCU\\Software\\D\\One\""), "");
  EXPECT_FALSE(Eval("RegPathExists(\"HKCU\\Software\\D\\One\")").as_bool());
  EXPECT_TRUE(Eval("RegPathExists(\"HKCU\\Software\\D\")").as_bool());
  ASSERT_EQ(Apply("RegDeleteValue \"HKCU\\Software\\D\\Two\\a\""), "");
  EXPECT_EQ(values->RecordFile.Lines, (std::vector<std::string>{"[-HKEY_CURRENT_USER\\Software\\D\\One]", " ",
                                                                "[HKEY_CURRENT_USER\\Software\\D\\Two]", "\"a\"=-", " "}));
  EXPECT_TRUE(values->RegUserChanged);
}

TEST_F(NqsetTest, ChangedFlagsFollowTheRoot) {
  ASSERT_EQ(Apply("RegWriteValue \"HKCR\\.tnp\\@\", \"x\", 1\nRegWriteValue \"HKUS\\.Default\\T\\V\", \"x\", 1"), "");
  EXPECT_FALSE(values->RegUserChanged);
  EXPECT_FALSE(values->RegMachineChanged);
  ASSERT_EQ(Apply("RegWriteValue \"HKLM\\Software\\T\\V\", \"x\", 1"), "");
  EXPECT_FALSE(values->RegUserChanged);
  EXPECT_TRUE(values->RegMachineChanged);
}

// Hive files in the Windows format, inside the machine.
class HiveTest : public NqsetTest {
 protected:
  std::string MakeHive(const std::string& windowsPath) {
    machine.MakeFolder("C:\\hives");
    std::string error;
    EXPECT_TRUE(platform::create_empty_regf(machine.Host(windowsPath), error)) << error;
    return windowsPath;
  }
  static std::string Read(const std::string& key, const std::string& name) {
    RegKey k;
    RegValue v;
    if (platform::reg_open_key(platform::HKEY_LOCAL_MACHINE, key, platform::kKeyRead, k) != 0) return "<no key>";
    if (platform::reg_query_value(k, name, v) != 0) return "<no value>";
    return v.as_string();
  }
};

TEST_F(HiveTest, AUserHiveTakesTheCurrentUsersChanges) {
  Start(2);
  const std::string file = MakeHive("C:\\hives\\NTUSER.DAT");
  nqset->LoadUserHive(file);
  EXPECT_TRUE(values->RegLoadUser);
  values->RecordFile.SetRecording(true);
  ASSERT_EQ(Apply("RegWriteValue \"HKCU\\X\\V\", \"hive\", 1"), "");
  EXPECT_EQ(Read("TNP-LoadReg-User\\X", "V"), "hive");
  RegKey own;
  EXPECT_NE(platform::reg_open_key(platform::HKEY_CURRENT_USER, "X", platform::kKeyRead, own), 0u);
  EXPECT_EQ(values->RecordFile.Lines[0], "[HKEY_CURRENT_USER\\X]");
  EXPECT_EQ(values->ActionText,
            "Write [hive] to the registry path [HKCU\\X\\V]\r\nNote: This change will be applied to a loaded "
            "registry file");
  EXPECT_TRUE(values->RegUserChanged);
  EXPECT_EQ(EvalText("RegReadValue(\"HKCU\\X\\V\")"), "hive");
  // The guard holds inside the hive too.
  EXPECT_NE(Init("x = RegReadValue(\"HKCU\\Software\\Velmora Systems\\Tarnix Pro\\V\")"), "");

  // A new script object (a reset of the plugin object) still writes into the hive.
  auto next = platform::com::make_object<TInnerPlugin>();
  next->SetValues(*values);
  EXPECT_EQ(platform::com::to_string(next->RegReadValue("HKCU\\X\\V")), "hive");
  next = nullptr;  // its key inside the hive would keep the hive from unloading

  EXPECT_TRUE(nqset->UnloadUserHive());
  EXPECT_FALSE(values->RegLoadUser);
  EXPECT_FALSE(nqset->UnloadUserHive());
  EXPECT_TRUE(Eval("IsEmpty(RegReadValue(\"HKCU\\X\\V\"))").as_bool());
  // The change is in the file.
  ASSERT_EQ(platform::reg_load_key(platform::HKEY_LOCAL_MACHINE, "Check", machine.Host(file)), 0u);
  EXPECT_EQ(Read("Check\\X", "V"), "hive");
  ASSERT_EQ(platform::reg_unload_key(platform::HKEY_LOCAL_MACHINE, "Check"), 0u);
  const auto log = LogLines();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log.front(), "Starting user registry loading using file..: C:\\hives\\NTUSER.DAT");
  EXPECT_EQ(log.back(), "User registry loading stopped");
}

TEST_F(HiveTest, MachineHivesTakeSoftwareAndSystemChanges) {
  const std::string software = MakeHive("C:\\hives\\SOFTWARE");
  const std::string system = MakeHive("C:\\hives\\SYSTEM");
  {
    // An offline SYSTEM hive names its control set in Select\Current.
    ASSERT_EQ(platform::reg_load_key(platform::HKEY_LOCAL_MACHINE, "Prepare", machine.Host(system)), 0u);
    RegKey k;
    ASSERT_EQ(platform::reg_create_key(platform::HKEY_LOCAL_MACHINE, "Prepare\\Select", platform::kKeyAllAccess, k), 0u);
    ASSERT_EQ(platform::reg_set_value(k, "Current", RegValue::from_dword(2)), 0u);
    ASSERT_EQ(platform::reg_create_key(platform::HKEY_LOCAL_MACHINE, "Prepare\\ControlSet002\\Control",
                                       platform::kKeyAllAccess, k), 0u);
    k.reset();
    ASSERT_EQ(platform::reg_unload_key(platform::HKEY_LOCAL_MACHINE, "Prepare"), 0u);
  }
  nqset->LoadMachineHives(software, system);
  EXPECT_TRUE(values->RegLoadMachine);
  values->RecordFile.SetRecording(true);
  ASSERT_EQ(Apply("RegWriteValue \"HKLM\\SOFTWARE\\X\\V\", \"soft\", 1"), "");
  EXPECT_EQ(Read("TNP-LoadReg-Soft\\X", "V"), "soft");
  EXPECT_NE(values->ActionText.find("Note: This change will be applied to a loaded registry file"), std::string::npos);
  ASSERT_EQ(Apply("RegWriteValue \"HKLM\\system\\CurrentControlSet\\Control\\Tnp\\V\", \"sys\", 1"), "");
  EXPECT_EQ(Read("TNP-LoadReg-Syst\\ControlSet002\\Control\\Tnp", "V"), "sys");
  ASSERT_EQ(Apply("RegWriteValue \"HKLM\\HARDWARE\\X\\V\", \"running\", 1"), "");
  EXPECT_EQ(Read("HARDWARE\\X", "V"), "running");
  EXPECT_EQ(values->ActionText, "Write [running] to the registry path [HKLM\\HARDWARE\\X\\V]");
  EXPECT_EQ(Read("Software\\X", "V"), "<no key>") << "the running system's SOFTWARE is untouched";
  EXPECT_EQ(values->RecordFile.Lines[0], "[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]");
  EXPECT_TRUE(values->RegMachineChanged);

  EXPECT_TRUE(nqset->UnloadMachineHives());
  EXPECT_FALSE(values->RegLoadMachine);
  EXPECT_FALSE(nqset->UnloadMachineHives());
  ASSERT_EQ(platform::reg_load_key(platform::HKEY_LOCAL_MACHINE, "Check", machine.Host(system)), 0u);
  EXPECT_EQ(Read("Check\\ControlSet002\\Control\\Tnp", "V"), "sys");
  ASSERT_EQ(platform::reg_unload_key(platform::HKEY_LOCAL_MACHINE, "Check"), 0u);
}

TEST_F(HiveTest, AFailedLoadRaisesTheSystemText) {
  EXPECT_THROW(nqset->LoadUserHive("C:\\hives\\missing.dat"), platform::Win32Error);
  EXPECT_FALSE(values->RegLoadUser);
  const std::string software = MakeHive("C:\\hives\\SOFTWARE");
  EXPECT_THROW(nqset->LoadMachineHives(software, "C:\\hives\\missing"), platform::Win32Error);
  EXPECT_FALSE(values->RegLoadMachine) << "the flag stays clear; the caller unloads";
  EXPECT_TRUE(nqset->UnloadMachineHives());
}

}  // namespace
