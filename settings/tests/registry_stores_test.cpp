// NQRegSet and TSimpleRegValList on the machine's registry.
#include "settings/NQRegSetUnit.h"
#include "settings/SimpleRegValList.h"
#include "settings/tests/settings_fixture.h"

#include <stdexcept>

namespace settings_testing {
namespace {

using platform::RegValue;

class RegistryStores : public SettingsTest {
 protected:
  static constexpr const char* kList = "Software\\Velmora Systems\\Tarnix Pro\\Tools";
  void items(const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i)
      set_value(platform::HKEY_CURRENT_USER, kList, std::to_string(i + 1), RegValue::from_string(texts[i]));
  }
  [[nodiscard]] std::optional<std::string> stored(const std::string& name) const {
    auto v = value(platform::HKEY_CURRENT_USER, kList, name);
    return v ? std::optional<std::string>(v->as_string()) : std::nullopt;
  }
  [[nodiscard]] std::int32_t stamp() const {
    auto v = value(platform::HKEY_CURRENT_USER, kList, "lwx");
    EXPECT_TRUE(v && v->type == platform::kRegDword);
    return v ? static_cast<std::int32_t>(v->as_dword().value_or(0xFFFF)) : -1;
  }
};

TEST_F(RegistryStores, KeyPathTakesDefaultsForEmptyCompanyAndVersion) {
  struct Case {
    const char *company, *product, *version, *section, *path;
  } cases[] = {
      {"", "Tarnix Pro", "", "", "Software\\Velmora Systems\\Tarnix Pro\\CurrentVersion"},
      {"Acme", "Tool", "2.0", "Sub", "Software\\Acme\\Tool\\2.0\\Sub"},
      {"Acme", "", "2.0", "", "Software\\Acme\\\\2.0"},
  };
  for (const Case& c : cases) {
    NQRegSet set(c.company, c.product, c.version, c.section);
    EXPECT_EQ(set.GetKeyPath(), c.path);
  }
  NQRegSet created("", "Tarnix Pro", "", "");
  created.WriteString("x", "y");
  EXPECT_EQ(value(platform::HKEY_CURRENT_USER, "Software\\Velmora Systems\\Tarnix Pro\\CurrentVersion", "x")->as_string(), "y");
}

TEST_F(RegistryStores, ReadsNeverFailAndBooleansAreOneOnly) {
  NQRegSet set("Acme", "Tool", "1.0", "");
  const std::string key = set.GetKeyPath();
  set_value(platform::HKEY_CURRENT_USER, key, "two", RegValue::from_dword(2));
  set_value(platform::HKEY_CURRENT_USER, key, "one", RegValue::from_dword(1));
  set_value(platform::HKEY_CURRENT_USER, key, "text", RegValue::from_string("5"));
  set_value(platform::HKEY_CURRENT_USER, key, "expand", RegValue::from_string("%x%", platform::kRegExpandSz));
  set_value(platform::HKEY_CURRENT_USER, key, "short", RegValue::from_binary(std::vector<std::uint8_t>{1, 0}, platform::kRegDword));
  EXPECT_FALSE(set.ReadBool("two", true));
  EXPECT_TRUE(set.ReadBool("one", false));
  EXPECT_TRUE(set.ReadBool("missing", true));
  EXPECT_FALSE(set.ReadBool("missing", false));
  EXPECT_EQ(set.ReadInteger("text", 7), 7) << "a text is no integer";
  EXPECT_EQ(set.ReadInteger("short", 7), 7) << "a DWORD of two bytes cannot be read";
  EXPECT_EQ(set.ReadInteger("two", 7), 2);
  EXPECT_EQ(set.ReadString("two", "d"), "d") << "an integer is no text";
  EXPECT_EQ(set.ReadString("expand", "d"), "%x%");
  EXPECT_TRUE(set.ValueExists("text"));
  set.DeleteValue("text");
  EXPECT_FALSE(set.ValueExists("text"));

  set.WriteBool("flag", true);
  set.WriteInteger("negative", -5);
  EXPECT_EQ(value(platform::HKEY_CURRENT_USER, key, "flag")->as_dword(), 1u);
  EXPECT_EQ(set.ReadInteger("negative", 0), -5);
  EXPECT_EQ(value(platform::HKEY_CURRENT_USER, key, "negative")->type, platform::kRegDword);
}

TEST_F(RegistryStores, SwitchRootKeyOpensTheSamePathUnderTheOtherRoot) {
  NQRegSet set("Acme", "Tool", "1.0", "");
  set.SwitchRootKey();
  EXPECT_EQ(set.RootKey(), platform::HKEY_LOCAL_MACHINE);
  set.WriteString("where", "machine");
  EXPECT_EQ(value(platform::HKEY_LOCAL_MACHINE, set.GetKeyPath(), "where")->as_string(), "machine");
  set.SwitchRootKey();
  EXPECT_EQ(set.ReadString("where", "none"), "none");
}

TEST_F(RegistryStores, ReadOnlyAccessorCreatesNothingAndCannotWrite) {
  NQRegSet set(NQRegSet::ReadOnly{}, platform::HKEY_LOCAL_MACHINE, "Acme", "Tool", "1.0", "");
  EXPECT_EQ(set.ReadString("x", "d"), "d");
  EXPECT_THROW(set.WriteString("x", "y"), std::runtime_error);
  platform::RegKey k;
  EXPECT_EQ(platform::reg_open_key(platform::HKEY_LOCAL_MACHINE, "Software\\Acme", platform::kKeyRead, k),
            platform::kErrorFileNotFound);
}

TEST_F(RegistryStores, WriteThatTheRegistryRefusesRaisesWithItsText) {
  // A key that cannot be opened: its parent is a value-less name of 300 characters.
  NQRegSet set("Acme", std::string(300, 'p'), "1.0", "");
  try {
    set.WriteString("Safe Mode", "x");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Failed to set data for 'Safe Mode'"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("(rc: "), std::string::npos) << e.what();
  }
  EXPECT_EQ(set.ReadString("Safe Mode", "d"), "d");
}

TEST_F(RegistryStores, ListLoadsUpToTheFirstGapAndSaveDeletesOnlyThePastEndValue) {
  items({"a~#~1", "b~#~2"});
  set_value(platform::HKEY_CURRENT_USER, kList, "4", RegValue::from_string("d~#~4"));
  TSimpleRegValList list("Velmora Systems", "Tarnix Pro", "Tools");
  ASSERT_EQ(list.Count(), 2);
  list.Update(1, "a", "one");
  EXPECT_EQ(stored("1"), "a~#~one");
  EXPECT_EQ(stored("2"), "b~#~2");
  EXPECT_FALSE(stored("3"));
  EXPECT_EQ(stored("4"), "d~#~4") << "values beyond a gap are never touched";
  list.Delete(2);
  EXPECT_FALSE(stored("2")) << "the value past the end is deleted";
  EXPECT_EQ(stored("4"), "d~#~4");
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(RegistryStores, EveryChangeWritesANewStampThatOtherObjectsNotice) {
  TSimpleRegValList mine("Velmora Systems", "Tarnix Pro", "Tools");
  TSimpleRegValList theirs("Velmora Systems", "Tarnix Pro", "Tools");
  EXPECT_EQ(mine.Count(), 0);
  EXPECT_EQ(theirs.Count(), 0);
  std::int32_t last = -1;
  auto changed = [&] {
    const std::int32_t now = stamp();
    EXPECT_GE(now, 0);
    EXPECT_LE(now, kMaxChangeStamp);
    EXPECT_NE(now, last) << "a save always changes the stamp";
    last = now;
  };
  mine.Add("Registry Editor", "regedit.exe");
  changed();
  mine.Add("Notepad", "notepad.exe");
  changed();
  EXPECT_EQ(theirs.Count(), 2);
  EXPECT_EQ(theirs.GetPart(2, 1), "Notepad");
  theirs.Update(1, "Regedit", "regedit.exe");
  changed();
  EXPECT_EQ(mine.GetPart(1, 1), "Registry Editor") << "only Count reloads";
  EXPECT_EQ(mine.Count(), 2);
  EXPECT_EQ(mine.GetPart(1, 1), "Regedit");
  EXPECT_TRUE(mine.Move(2, true));
  changed();
  EXPECT_EQ(stored("1"), "Notepad~#~notepad.exe");
  EXPECT_FALSE(mine.Move(1, true));
  changed();
  EXPECT_FALSE(mine.Move(2, false));
  changed();
  EXPECT_TRUE(mine.Move(1, false));
  changed();
  EXPECT_EQ(stored("1"), "Regedit~#~regedit.exe");
  mine.Delete(1);
  changed();
  EXPECT_EQ(theirs.Count(), 1);
  EXPECT_EQ(theirs.GetPart(1, 2), "notepad.exe");
  // Many saves in a row: the stamp never repeats the one before.
  for (int i = 0; i < 40; ++i) {
    mine.Update(1, "n", std::to_string(i));
    changed();
  }
}

TEST_F(RegistryStores, TextStampReadsAsMissingAndReloadsEveryTime) {
  TSimpleRegValList list("Velmora Systems", "Tarnix Pro", "Tools");
  items({"a~#~1"});
  set_value(platform::HKEY_CURRENT_USER, kList, "lwx", RegValue::from_string("17"));
  EXPECT_EQ(list.Count(), 1);
  items({"a~#~1", "b~#~2"});
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(RegistryStores, PartsSplitAtEverySeparator) {
  items({"name~#~file", "first~#~", "~#~second", "a~#~b~#~c", "nosep", "x~#~~#~z"});
  TSimpleRegValList list("Velmora Systems", "Tarnix Pro", "Tools");
  ASSERT_EQ(list.Count(), 6);
  struct Case {
    int index, part;
    const char* text;
  } cases[] = {
      {1, 1, "name"}, {1, 2, "file"}, {1, 3, ""},  {2, 1, "first"}, {2, 2, ""},  {3, 1, ""},
      {3, 2, "second"}, {4, 2, "b"},  {4, 3, "c"}, {5, 1, "nosep"}, {5, 2, ""},  {6, 2, ""},
      {6, 3, "z"},      {0, 1, ""},   {7, 1, ""},  {-1, 1, ""},     {1, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(list.GetPart(c.index, c.part), c.text) << c.index << "/" << c.part;
}

TEST_F(RegistryStores, IndexOutsideTheListRaisesTheListIndexError) {
  items({"a~#~1", "b~#~2"});
  TSimpleRegValList list("Velmora Systems", "Tarnix Pro", "Tools");
  ASSERT_EQ(list.Count(), 2);
  for (int bad : {0, 3, -1}) {
    EXPECT_THROW(list.Update(bad, "x", "y"), std::out_of_range);
    EXPECT_THROW(list.Delete(bad), std::out_of_range);
  }
  try {
    list.Delete(0);
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (0)");
  }
  EXPECT_THROW(list.Move(3, true), std::out_of_range);
  EXPECT_THROW(list.Move(0, false), std::out_of_range);
  EXPECT_EQ(stored("1"), "a~#~1") << "a refused change writes nothing";
  EXPECT_EQ(stored("2"), "b~#~2");
}

}  // namespace
}  // namespace settings_testing
