// ExternalPrograms and Favorites through COM: default lists of the installation, changes with
// their change stamps, and a second process that sees them.
#include "settings/tests/settings_fixture.h"
#include "typelib/tnpSettings.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace settings_testing {
namespace {

using platform::RegValue;

constexpr const char* kTools = "Software\\Velmora Systems\\Tarnix Pro\\Tools";
constexpr const char* kFavorites = "Software\\Velmora Systems\\Tarnix Pro\\Favorites";
constexpr const char* kSep = "{\xC3\x9F+\xC3\x84}";

std::string hive(std::string_view body) {
  return "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n" + std::string(body);
}

class ListsTest : public SettingsTest {
 protected:
  // The machine's Windows, set before the server is registered (both live in system.reg).
  void windows(std::string_view system_reg_body) {
    testsupport::TempMachine::write(machine_.root() / "system.reg", hive(system_reg_body));
    platform::reg_reset_cache();
  }
  void tools_ini(const std::vector<std::string>& rows) {
    std::string text = "[Tools]\r\n";
    for (std::size_t i = 0; i < rows.size(); ++i) text += std::to_string(i + 1) + "=" + rows[i] + "\r\n";
    testsupport::TempMachine::write(base_ / "cfg" / "tools.ini", text);
  }
  static std::vector<std::pair<std::string, std::string>> items(tnpSettings::IExternalPrograms* p) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 1, n = p->Count(); i <= n; ++i) out.emplace_back(p->ItemName(i), p->ItemEXE(i));
    return out;
  }
  std::int32_t stamp(const char* key) const {
    auto v = value(platform::HKEY_CURRENT_USER, key, "lwx");
    return v ? static_cast<std::int32_t>(v->as_dword().value_or(99999)) : -1;
  }
  static int run_probe(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string program = TNP_SETTINGS_PROBE;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
};

const std::string kNt51 = "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion] 1700000000\n\"CurrentVersion\"=\"5.1\"\n";
const std::string kWin98 = "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1700000000\n\"VersionNumber\"=\"4.10.1998\"\n";

TEST_F(ListsTest, DefaultProgramsAreFilteredByOSStringAndNamedFromTheTranslationFile) {
  tools_ini({std::string(kSep) + "REGEDIT.EXE" + kSep, std::string("Own name") + kSep + "own.exe" + kSep + "0000010",
             std::string(kSep) + "unknown.exe" + kSep, std::string(kSep) + "w98.exe" + kSep + "0010000",
             std::string(kSep) + "notepad.exe" + kSep + "0000010"});
  struct Case {
    const char* windows;
    std::string system_reg;
    const char* language;
    std::vector<std::pair<std::string, std::string>> expected;
  } cases[] = {
      {"XP", kNt51, nullptr,
       {{"Registry Editor", "REGEDIT.EXE"}, {"Own name", "own.exe"}, {"unknown.exe", "unknown.exe"}, {"Notepad", "notepad.exe"}}},
      {"XP in German", kNt51, "DE",
       {{"Registrierungs-Editor", "REGEDIT.EXE"}, {"Own name", "own.exe"}, {"unknown.exe", "unknown.exe"}, {"Editor", "notepad.exe"}}},
      {"98, a language without translations", kWin98, "FR",
       {{"Registry Editor", "REGEDIT.EXE"}, {"unknown.exe", "unknown.exe"}, {"w98.exe", "w98.exe"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windows);
    windows(c.system_reg);
    register_server();
    if (c.language) set_value(platform::HKEY_CURRENT_USER, kOptionsKey, "Language", RegValue::from_string(c.language));
    auto programs = tnpSettings::CoExternalPrograms::Create();
    EXPECT_EQ(items(programs.get()), c.expected);
    // The stored list is used from now on, whatever the defaults say.
    programs->Delete(1);
    EXPECT_EQ(tnpSettings::CoExternalPrograms::Create()->Count(), static_cast<int>(c.expected.size()) - 1);
    // Emptied, it comes back with its defaults at the next creation.
    while (programs->Count() > 0) programs->Delete(1);
    EXPECT_EQ(tnpSettings::CoExternalPrograms::Create()->Count(), static_cast<int>(c.expected.size()));
    for (int i = 1; i <= static_cast<int>(c.expected.size()) + 1; ++i)
      if (value(platform::HKEY_CURRENT_USER, kTools, std::to_string(i))) delete_value(platform::HKEY_CURRENT_USER, kTools, std::to_string(i));
    if (c.language) delete_value(platform::HKEY_CURRENT_USER, kOptionsKey, "Language");
  }
}

TEST_F(ListsTest, ShippedDefaultsLoadOnAWindowsXPMachine) {
  register_server();
  auto programs = tnpSettings::CoExternalPrograms::Create();
  const auto list = items(programs.get());
  ASSERT_GE(list.size(), 5u);
  EXPECT_EQ(list[0], std::make_pair(std::string("Registry Editor"), std::string("regedit.exe")));
  for (const auto& [name, program] : list) {
    EXPECT_FALSE(name.empty()) << program;
    EXPECT_NE(program, "command.com") << "a Windows 9x program on XP";
  }
  auto favorites = tnpSettings::CoFavorites::Create();
  ASSERT_GE(favorites->Count(), 1);
  EXPECT_NE(favorites->ItemFileName(1).find(".tnp"), std::string::npos);
}

TEST_F(ListsTest, MissingDefaultFilesGiveEmptyListsAndAnUnknownWindowsFailsOnlyAnEmptyList) {
  fs::remove(base_ / "cfg" / "tools.ini");
  fs::remove(base_ / "cfg" / "favorites.ini");
  fs::remove(base_ / "lang" / "tools-EN.txt");
  windows("");
  register_server();
  try {
    (void)tnpSettings::CoExternalPrograms::Create();
    FAIL() << "created without a known Windows";
  } catch (const platform::com::ComError& e) {
    EXPECT_NE(std::string(e.what()).find("the running OS could not be determined"), std::string::npos) << e.what();
  }
  set_value(platform::HKEY_CURRENT_USER, kTools, "1", RegValue::from_string("Mine~#~mine.exe"));
  EXPECT_EQ(tnpSettings::CoExternalPrograms::Create()->Count(), 1);
  EXPECT_EQ(tnpSettings::CoFavorites::Create()->Count(), 0);
}

TEST_F(ListsTest, ChangesSaveAtOnceWithANewStamp) {
  register_server();
  auto favorites = tnpSettings::CoFavorites::Create();
  const int defaults = favorites->Count();
  while (favorites->Count() > 0) favorites->Delete(1);
  std::int32_t last = stamp(kFavorites);
  auto saved = [&](const char* what) {
    const std::int32_t now = stamp(kFavorites);
    EXPECT_NE(now, last) << what;
    EXPECT_GE(now, 0);
    EXPECT_LE(now, 9998);
    last = now;
  };
  favorites->Add("One", "one.tnp");
  saved("add");
  favorites->Add("Two", "two.tnp");
  saved("add");
  favorites->Add("-", "");
  saved("add a separator");
  favorites->Update(2, "Second", "two.tnp");
  saved("update");
  EXPECT_TRUE(favorites->MovePosition(2, tnpSettings::posmovUp));
  saved("move up");
  EXPECT_FALSE(favorites->MovePosition(1, tnpSettings::posmovUp));
  saved("a move that cannot move still saves");
  EXPECT_TRUE(favorites->MovePosition(2, static_cast<tnpSettings::MovePositionEnum>(7))) << "any other value moves down";
  saved("move down");
  EXPECT_FALSE(favorites->MovePosition(3, tnpSettings::posmovDown));
  saved("move down from the end");
  EXPECT_EQ(value(platform::HKEY_CURRENT_USER, kFavorites, "1")->as_string(), "Second~#~two.tnp");
  EXPECT_EQ(value(platform::HKEY_CURRENT_USER, kFavorites, "2")->as_string(), "-~#~");
  EXPECT_EQ(value(platform::HKEY_CURRENT_USER, kFavorites, "3")->as_string(), "One~#~one.tnp");
  EXPECT_EQ(favorites->Count(), 3);
  EXPECT_EQ(favorites->ItemName(2), "-");
  EXPECT_EQ(favorites->ItemFileName(2), "");
  EXPECT_EQ(favorites->ItemName(0), "");
  EXPECT_EQ(favorites->ItemName(4), "");
  try {
    favorites->Delete(0);
    FAIL() << "deleted item 0";
  } catch (const platform::com::ComError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (0)");
  }
  EXPECT_THROW(favorites->Update(4, "x", "y"), platform::com::ComError);
  favorites->Delete(2);
  saved("delete");
  EXPECT_FALSE(value(platform::HKEY_CURRENT_USER, kFavorites, "3"));

  // Deleting every favourite brings the defaults back with the next object.
  while (favorites->Count() > 0) favorites->Delete(1);
  EXPECT_EQ(tnpSettings::CoFavorites::Create()->Count(), defaults);
}

TEST_F(ListsTest, AnotherProcessSeesTheChangesAtItsNextCount) {
  register_server();
  auto favorites = tnpSettings::CoFavorites::Create();
  const int before = favorites->Count();
  ASSERT_EQ(run_probe({"favorites-add", "From elsewhere", "elsewhere.tnp"}), 0);
  EXPECT_EQ(favorites->Count(), before + 1);
  EXPECT_EQ(favorites->ItemName(before + 1), "From elsewhere");

  auto programs = tnpSettings::CoExternalPrograms::Create();
  programs->Add("Mine", "mine.exe");
  EXPECT_EQ(run_probe({"programs-count"}), programs->Count());
  programs->Delete(1);
  EXPECT_EQ(run_probe({"programs-count"}), programs->Count());
}

}  // namespace
}  // namespace settings_testing
