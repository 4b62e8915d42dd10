#include "engine/NQCacheFile.h"
#include "engine/PluginsCache.h"
#include "engine/PluginsCacheEx.h"
#include "engine/WizardsCache.h"
#include "engine/tests/CollectionsTestSupport.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using engine_test::CollectionsTest;
using engine_test::PluginText;
using platform::com::make_object;
using testsupport::TempMachine;

class PluginsCacheTest : public CollectionsTest {
 protected:
  // Two plugins: one with two UI paths and an OS string, one with a warning.
  void SmallFolder() {
    PluginText hidden;
    hidden.Name = "Show Hidden Files";
    hidden.UIPath.clear();
    hidden.UIPaths = {"\\Explorer\\Files\\", "System, Misc"};
    hidden.OSVersion = "0000010";
    hidden.Count = 2;
    WritePlugin("a.tnp", hidden);
    PluginText arrow;
    arrow.Name = "Arrow";
    arrow.UIPath = "Desktop\\Icons";
    arrow.Warning = "1";
    WritePlugin("b.tnp", arrow);
  }
  [[nodiscard]] std::string Key() const {
    auto plugins = make_object<TPlugins>();
    plugins->Read();
    return plugins->CurrentCacheValue();
  }
  [[nodiscard]] static std::vector<std::string> Paths(TPluginsCache& cache) {
    std::vector<std::string> out;
    for (int i = 1; i <= cache.get_Count(); ++i) out.push_back(cache.ItemUIPath(i));
    return out;
  }
  // Reads a fresh cache object and tells whether it used the file.
  [[nodiscard]] bool ReadUsesFile(bool bypass = false) {
    auto cache = make_object<TPluginsCache>();
    cache->Read(bypass);
    return cache->FromCacheFile();
  }
};

TEST_F(PluginsCacheTest, TheCacheFileOfASmallFolderByteForByte) {
  SmallFolder();
  auto cache = make_object<TPluginsCache>();
  cache->Read(false);
  const long long sum = static_cast<long long>(machine.Read("C:\\Plugins\\a.tnp").size() + machine.Read("C:\\Plugins\\b.tnp").size()) +
                        2LL * (platform::dos_date_time(kStamp) - 0x26210000LL);
  const std::string key = "/FOLDER:C:\\Plugins\\/CACHEVALUE:" + std::to_string(sum) + "/[OSVER:6][LANG:]";
  const std::string expected =
      "*** Velmora Systems (www.velmora.example) - NQCacheFile (Generic Cache File) - Version 1.1 ***\r\n" + key +
      "\r\n"
      "3\r\n"
      "3\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
      // row 1
      "Desktop\\Icons\\Arrow\r\nDesktop,Icons,Arrow\r\nC:\\Plugins\\b.tnp\r\n1\r\n\r\n"
      "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
      // row 2
      "Explorer\\Files\\Show Hidden Files\r\nExplorer,Files,\"Show Hidden Files\"\r\nC:\\Plugins\\a.tnp\r\n0\r\n0000010\r\n"
      "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
      // row 3
      "System, Misc\\Show Hidden Files\r\n\"System, Misc\",\"Show Hidden Files\"\r\nC:\\Plugins\\a.tnp\r\n0\r\n0000010\r\n"
      "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
  EXPECT_EQ(TempMachine::read(CacheHost()), expected);
  EXPECT_EQ(cache->get_Count(), 3);
  EXPECT_EQ(cache->get_ItemsCount(), 3);  // COUNT of the plugin with two UI paths counts once
  EXPECT_EQ(cache->ItemFilename(2), "C:\\Plugins\\a.tnp");
  EXPECT_EQ(cache->ItemFilename(3), "C:\\Plugins\\a.tnp");
  EXPECT_TRUE(cache->ItemHasWarningMessage(1));
  EXPECT_FALSE(cache->ItemHasWarningMessage(2));
  EXPECT_EQ(cache->ItemOSVersion(3), "0000010");
  EXPECT_EQ(cache->ItemUIPathCSV(3), "\"System, Misc\",\"Show Hidden Files\"");
  EXPECT_THROW((void)cache->ItemUIPath(4), ERangeError);
  EXPECT_THROW((void)cache->ItemUIPath(0), ERangeError);
}

TEST_F(PluginsCacheTest, AValidCacheIsUsedAsItStands) {
  SmallFolder();
  EXPECT_FALSE(ReadUsesFile());
  // An edit that keeps the layout shows: the rows come from the file, not from the plugins.
  std::string bytes = TempMachine::read(CacheHost());
  const std::size_t at = bytes.find("Desktop\\Icons\\Arrow\r\n");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 19, "Edited\\Row");
  TempMachine::write(CacheHost(), bytes);
  auto cache = make_object<TPluginsCache>();
  cache->Read(false);
  EXPECT_TRUE(cache->FromCacheFile());
  EXPECT_EQ(Paths(*cache), (std::vector<std::string>{"Edited\\Row", "Explorer\\Files\\Show Hidden Files",
                                                     "System, Misc\\Show Hidden Files"}));
  EXPECT_TRUE(ErrorBoxes().empty());
}

TEST_F(PluginsCacheTest, EveryChangeOfTheFolderOrTheSystemRebuilds) {
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"a file added", [this] { WritePlugin("c.tnp", PluginText{}); }},
      {"a file removed", [this] { std::filesystem::remove(machine.Host("C:\\Plugins\\b.tnp")); }},
      {"a file resized",
       [this] {
         WriteItem("C:\\Plugins\\b.tnp", machine.Read("C:\\Plugins\\b.tnp") + "' more\r\n");
       }},
      {"a file re-dated", [this] { SetStamp("C:\\Plugins\\b.tnp", kStamp + 86400); }},
      {"a file renamed",
       [this] {
         std::filesystem::rename(machine.Host("C:\\Plugins\\b.tnp"), machine.Host("C:\\Plugins\\z.tnp"));
       }},
      {"the Windows version", [] { SetWindowsVersion("5.2"); }},
      {"the interface language", [this] { SetLanguage("DE"); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    SmallFolder();
    SetWindowsVersion("5.1");
    if (!CurrentLanguage().empty()) SetLanguage("");
    std::filesystem::remove(machine.Host("C:\\Plugins\\c.tnp"));
    std::filesystem::remove(machine.Host("C:\\Plugins\\z.tnp"));
    (void)ReadUsesFile(true);  // the file now matches the folder
    ASSERT_TRUE(ReadUsesFile());
    change.apply();
    EXPECT_FALSE(ReadUsesFile());
    EXPECT_TRUE(ReadUsesFile()) << "the rebuilt file is valid again";
  }
  // The renamed file's rows name the new file.
  SmallFolder();
  std::filesystem::rename(machine.Host("C:\\Plugins\\b.tnp"), machine.Host("C:\\Plugins\\z.tnp"));
  auto cache = make_object<TPluginsCache>();
  cache->Read(false);
  EXPECT_EQ(cache->ItemFilename(1), "C:\\Plugins\\z.tnp");
}

TEST_F(PluginsCacheTest, BrokenCacheFilesAreRebuiltSilently) {
  SmallFolder();
  (void)ReadUsesFile();
  const std::string good = TempMachine::read(CacheHost());
  std::vector<std::string> lines;
  for (std::size_t s = 0; s < good.size();) {
    const std::size_t e = good.find("\r\n", s);
    lines.push_back(good.substr(s, e - s));
    s = e + 2;
  }
  auto join = [](const std::vector<std::string>& ls) {
    std::string out;
    for (const auto& l : ls) out += l + "\r\n";
    return out;
  };
  struct Case {
    const char* what;
    std::function<std::string()> bytes;
  };
  const Case cases[] = {
      {"key in other letter case",
       [&] {
         auto ls = lines;
         ls[1] = platform::ascii_lower(ls[1]);
         return join(ls);
       }},
      {"other identification",
       [&] {
         auto ls = lines;
         ls[0] += " ";
         return join(ls);
       }},
      {"count not a number",
       [&] {
         auto ls = lines;
         ls[2] = "three";
         return join(ls);
       }},
      {"count beyond the lines",
       [&] {
         auto ls = lines;
         ls[2] = "4";
         return join(ls);
       }},
      {"cut inside a row", [&] { return good.substr(0, good.size() - 30); }},
      {"fewer than 26 lines", [&] { return join(std::vector<std::string>(lines.begin(), lines.begin() + 25)); }},
      {"empty", [] { return std::string(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempMachine::write(CacheHost(), c.bytes());
    auto cache = make_object<TPluginsCache>();
    cache->Read(false);
    EXPECT_FALSE(cache->FromCacheFile());
    EXPECT_EQ(cache->get_Count(), 3);
    EXPECT_EQ(TempMachine::read(CacheHost()), good);
  }
  // A count that the file does not hold is refused before anything is allocated for i
  TNQCacheFile file("tnpPlugins.cache");
  auto ls = lines;
  ls[2] = "2000000000";
  TempMachine::write(CacheHost(), join(ls));
  EXPECT_TRUE(file.IsValid(lines[1]));
  EXPECT_FALSE(file.LoadCache());
  EXPECT_EQ(file.Count(), 3);  // what was there
  TempMachine::write(CacheHost(), join(lines));
  EXPECT_TRUE(file.LoadCache());
  EXPECT_EQ(file.Count(), 3);
}

TEST_F(PluginsCacheTest, BypassAndTheCachingOption) {
  SmallFolder();
  (void)ReadUsesFile();
  std::filesystem::remove(CacheHost());
  // Bypassed with caching on: the file is ignored but written.
  EXPECT_FALSE(ReadUsesFile(true));
  EXPECT_TRUE(std::filesystem::exists(CacheHost()));
  EXPECT_FALSE(ReadUsesFile(true));
  // Caching off: neither read nor written.
  options->CachePlugins = false;
  TempMachine::write(CacheHost(), "kept");
  EXPECT_FALSE(ReadUsesFile());
  EXPECT_EQ(TempMachine::read(CacheHost()), "kept");
  std::filesystem::remove(CacheHost());
  EXPECT_FALSE(ReadUsesFile());
  EXPECT_FALSE(std::filesystem::exists(CacheHost()));
}

TEST_F(PluginsCacheTest, AnEmptyFolderGivesAThirteenLineFileThatIsNeverValid) {
  auto cache = make_object<TPluginsCache>();
  EXPECT_THROW((void)cache->get_ItemsCount(), EConvertError);  // before any Read
  cache->Read(false);
  EXPECT_EQ(cache->get_Count(), 0);
  EXPECT_EQ(cache->get_ItemsCount(), 0);
  const std::string bytes = TempMachine::read(CacheHost());
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 13);
  EXPECT_FALSE(ReadUsesFile());
  EXPECT_FALSE(ReadUsesFile());
}

TEST_F(PluginsCacheTest, AFileThatFailsIsReportedOnceAndLeftOut) {
  SmallFolder();
  PluginText bad;
  bad.Name = "";
  WritePlugin("bad.tnp", bad);
  auto cache = make_object<TPluginsCache>();
  cache->Read(false);
  EXPECT_EQ(ErrorBoxes(), (std::vector<std::string>{
                              "C:\\Plugins\\bad.tnp: The parameter NAME can not be empty\r\n\r\n"
                              "(Plugin Filename: C:\\Plugins\\bad.tnp)"}));
  EXPECT_EQ(cache->get_Count(), 3);
  platform::ui::clear_shown();
  auto again = make_object<TPluginsCache>();
  again->Read(false);
  EXPECT_TRUE(again->FromCacheFile());
  EXPECT_EQ(again->get_Count(), 3);
  EXPECT_TRUE(ErrorBoxes().empty());
  // A bypassed read reads the files again and reports it again.
  again->Read(true);
  EXPECT_EQ(ErrorBoxes().size(), 1u);
}

TEST_F(PluginsCacheTest, SortIgnoresCaseAndKeepsEqualRowsTogether) {
  PluginText p;
  for (const auto& [file, path] : std::vector<std::pair<std::string, std::string>>{
           {"1.tnp", "beta"}, {"2.tnp", "Alpha"}, {"3.tnp", "ALPHA"}, {"4.tnp", "Ärger"}, {"5.tnp", "zulu"}}) {
    p.UIPath = path;
    p.Name = "N";
    WritePlugin(file, p);
  }
  auto cache = make_object<TPluginsCache>();
  cache->Read(false);
  const auto paths = Paths(*cache);
  ASSERT_EQ(paths.size(), 5u);
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.begin() + 2), (std::set<std::string>{"Alpha\\N", "ALPHA\\N"}));
  EXPECT_EQ(paths[2], "Ärger\\N");  // the locale's collation, not the byte order
  EXPECT_EQ(paths[3], "beta\\N");
  EXPECT_EQ(paths[4], "zulu\\N");
  // A loaded file keeps the saved order.
  auto again = make_object<TPluginsCache>();
  again->Read(false);
  EXPECT_EQ(Paths(*again), paths);
}

TEST_F(PluginsCacheTest, ValuesWithLineBreaksAreNeverSaved) {
  TNQCacheFile file("tnpPlugins.cache");
  const int row = file.AddItem();
  EXPECT_EQ(file.GetValue(row, 1), " ");
  file.SetValue(row, 3, "C:\\Plugins\\two\nlines.tnp");
  EXPECT_FALSE(file.SaveCache());
  EXPECT_FALSE(std::filesystem::exists(CacheHost()));
  file.SetValue(row, 3, "C:\\Plugins\\one.tnp");
  EXPECT_TRUE(file.SaveCache());
  EXPECT_THROW(file.SetValue(row, 16, "x"), ERangeError);
  EXPECT_THROW(file.SetHeader(11, "x"), ERangeError);
  // Nothing but the cache file is left in the temporary folder.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(CacheHost().parent_path())) entries += e.path().filename() != "tnpPlugins.cache";
  EXPECT_EQ(entries, 0);
}

// The filter table: which rows the display options keep, on Windows XP.
TEST_F(PluginsCacheTest, FilterByWarningAndOSOptions) {
  struct Plugin {
    const char* name;
    const char* warning;
    const char* os;
  };
  const Plugin plugins[] = {
      {"W", "1", ""},           {"WX", "Own text", "0000010"}, {"WN", "1", "1000000"}, {"P", "", ""},
      {"PX", "", "0000010"},    {"PN", "", "1111101"},         {"PS", "", "11"},
  };
  for (const Plugin& p : plugins) {
    PluginText t;
    t.Name = p.name;
    t.Warning = p.warning;
    t.OSVersion = p.os;
    WritePlugin(std::string(p.name) + ".tnp", t);
  }
  struct Row {
    bool showWarnings;
    bool onlyMatching;
    std::vector<std::string> kept;
  };
  const Row table[] = {
      {true, false, {"P", "PN", "PS", "PX", "W", "WN", "WX"}},
      {false, false, {"P", "PN", "PS", "PX"}},
      {true, true, {"P", "PX", "W", "WX"}},
      {false, true, {"P", "PX"}},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(std::to_string(row.showWarnings) + std::to_string(row.onlyMatching));
    options->DisplayWarningMessagePlugins = row.showWarnings;
    options->DisplayOnlyOSMatchingItems = row.onlyMatching;
    auto cache = make_object<TPluginsCacheEx>();
    cache->Read(false);
    std::vector<std::string> kept;
    for (int i = 1; i <= cache->get_Count(); ++i) kept.push_back(cache->ItemUIPath(i).substr(7));
    EXPECT_EQ(kept, row.kept);
    EXPECT_EQ(cache->get_ItemsCount(), 7);  // unfiltered
    if (cache->get_Count() > 0) {
      const int last = cache->get_Count();
      EXPECT_EQ(cache->ItemFilename(last), "C:\\Plugins\\" + row.kept.back() + ".tnp");
      EXPECT_EQ(cache->ItemHasWarningMessage(last), row.kept.back()[0] == 'W');
    }
    EXPECT_THROW((void)cache->ItemUIPath(cache->get_Count() + 1), ERangeError);
  }
}

TEST_F(PluginsCacheTest, WizardCacheHasOneRowPerWizard) {
  const std::string w1 = "\"FILE\"=\"Velmora Systems Tarnix Wizard 4.0\"\r\n\"NAME\"=\"Speed\"\r\n\"UIPATH\"=\"Tuning\\Fast\"\r\n"
                         "\"PLUGIN 1\"=\"a.tnp\"\r\n\"PLUGIN 2\"=\"b.tnp\"\r\n";
  const std::string w2 = "\"FILE\"=\"Velmora Systems Tarnix Wizard 4.0\"\r\n\"NAME\"=\"Clean up\"\r\n\"UIPATH\"=\"Disk\"\r\n"
                         "\"PLUGIN 1\"=\"c.tnp\"\r\n";
  WriteItem("C:\\Wizards\\w1.tnw", w1);
  WriteItem("C:\\Wizards\\w2.tnw", w2);
  WriteItem("C:\\Wizards\\bad.tnw", "\"FILE\"=\"no wizard\"\r\n");
  auto cache = make_object<TWizardsCache>();
  cache->Read(false);
  EXPECT_FALSE(cache->FromCacheFile());
  ASSERT_EQ(cache->get_Count(), 2);
  EXPECT_EQ(cache->get_ItemsCount(), 3);
  EXPECT_EQ(cache->ItemUIPath(1), "Disk\\Clean up");
  EXPECT_EQ(cache->ItemUIPathCSV(1), "Disk,\"Clean up\"");
  EXPECT_EQ(cache->ItemFilename(2), "C:\\Wizards\\w1.tnw");
  EXPECT_EQ(cache->Table().GetValue(2, 4), "0");
  EXPECT_EQ(cache->Table().GetValue(2, 5), "");
  EXPECT_EQ(ErrorBoxes(), (std::vector<std::string>{"C:\\Wizards\\bad.tnw: File \"C:\\Wizards\\bad.tnw\" is not a Tarnix Pro "
                                                    "Wizard\r\n\r\n(Wizard Filename: C:\\Wizards\\bad.tnw)"}));
  const std::string bytes = TempMachine::read(CacheHost("tnpWizards.cache"));
  EXPECT_TRUE(bytes.starts_with(TNQCacheFile::Identification() + "\r\n/FOLDER:C:\\Wizards\\/CACHEVALUE:")) << bytes;
  platform::ui::clear_shown();
  auto again = make_object<TWizardsCache>();
  again->Read(false);
  EXPECT_TRUE(again->FromCacheFile());
  EXPECT_TRUE(ErrorBoxes().empty());
  // The language is no part of the wizard key.
  SetLanguage("DE");
  again->Read(false);
  EXPECT_TRUE(again->FromCacheFile());
  options->CacheWizards = false;
  again->Read(false);
  EXPECT_FALSE(again->FromCacheFile());
}

}  // namespace
