#include "engine/PluginInstall.h"
#include "engine/Plugins.h"
#include "engine/Wizards.h"
#include "engine/tests/CollectionsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using engine_test::CollectionsTest;
using engine_test::PluginText;
using platform::com::make_object;

using PluginsTest = CollectionsTest;

TEST_F(PluginsTest, ReadListsTheMatchingFilesAndSkipsTinyOnes) {
  WritePlugin("b.tnp", PluginText{});
  WritePlugin("a.tnp", PluginText{});
  WriteItem("C:\\Plugins\\one.tnp", "x");        // 1 byte: not counted
  WriteItem("C:\\Plugins\\notes.txt", "notes");  // other mask
  auto plugins = make_object<TPlugins>();
  EXPECT_EQ(plugins->get_Count(), 0);  // empty until Read
  plugins->Read();
  ASSERT_EQ(plugins->get_Count(), 2);
  EXPECT_EQ(plugins->Item(1), "a.tnp");
  EXPECT_EQ(plugins->Item(2), "b.tnp");
  for (int bad : {0, 3}) {
    try {
      (void)plugins->Item(bad);
      ADD_FAILURE() << bad;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(bad - 1) + ")");
    }
  }
}

TEST_F(PluginsTest, CacheValueIsSignatureOSAndLanguage) {
  auto fresh = make_object<TPlugins>();
  EXPECT_EQ(fresh->CurrentCacheValue(), "[OSVER:6][LANG:]");  // fresh lister: empty signature

  WritePlugin("a.tnp", PluginText{});
  auto plugins = make_object<TPlugins>();
  plugins->Read();
  const std::string key = plugins->CurrentCacheValue();
  const auto size = PluginText{}.Bytes().size();
  const long long sum = static_cast<long long>(size) + platform::dos_date_time(kStamp) - 0x26210000;
  EXPECT_EQ(key, "/FOLDER:C:\\Plugins\\/CACHEVALUE:" + std::to_string(sum) + "/[OSVER:6][LANG:]");
  plugins->Read();
  EXPECT_EQ(plugins->CurrentCacheValue(), key);

  SetLanguage("DE");
  EXPECT_EQ(plugins->CurrentCacheValue(), "/FOLDER:C:\\Plugins\\/CACHEVALUE:" + std::to_string(sum) + "/[OSVER:6][LANG:DE]");
}

TEST_F(PluginsTest, TheOSCodeIsTakenAtCreation) {
  SetWindowsVersion("5.0");
  auto plugins = make_object<TPlugins>();
  SetWindowsVersion("5.1");
  EXPECT_EQ(plugins->CurrentCacheValue(), "[OSVER:4][LANG:]");
  EXPECT_EQ(make_object<TPlugins>()->CurrentCacheValue(), "[OSVER:6][LANG:]");
}

TEST_F(PluginsTest, FolderAndMaskAreThoseOfCreation) {
  WritePlugin("a.tnp", PluginText{});
  machine.MakeFolder("C:\\Other");
  WriteItem("C:\\Other\\x.tnp", PluginText{}.Bytes());
  WriteItem("C:\\Other\\y.tnp", PluginText{}.Bytes());
  auto plugins = make_object<TPlugins>();
  options->PluginDir = "C:\\Other\\";
  plugins->Read();
  EXPECT_EQ(plugins->get_Count(), 1);
  auto later = make_object<TPlugins>();
  later->Read();
  EXPECT_EQ(later->get_Count(), 2);
}

TEST_F(PluginsTest, AMissingFolderIsNoError) {
  options->PluginDir = "C:\\Nowhere\\";
  auto plugins = make_object<TPlugins>();
  plugins->Read();
  EXPECT_EQ(plugins->get_Count(), 0);
  EXPECT_EQ(plugins->CurrentCacheValue(), "/FOLDER:C:\\Nowhere\\/CACHEVALUE:0/[OSVER:6][LANG:]");
}

TEST_F(PluginsTest, CreationFailsWithoutTheSettingsLibrary) {
  options->FailCreation = true;
  EXPECT_THROW((void)make_object<TPlugins>(), std::runtime_error);
  EXPECT_THROW((void)make_object<TWizards>(), std::runtime_error);
}

TEST_F(PluginsTest, WizardsListTheirFolderAndKeyTheSignatureAlone) {
  WriteItem("C:\\Wizards\\w.tnw", "\"FILE\"=\"Velmora Systems Tarnix Wizard 4.0\"\r\n");
  WriteItem("C:\\Wizards\\p.tnp", PluginText{}.Bytes());
  auto wizards = make_object<TWizards>();
  EXPECT_EQ(wizards->CurrentCacheValue(), "");
  wizards->Read();
  ASSERT_EQ(wizards->get_Count(), 1);
  EXPECT_EQ(wizards->Item(1), "w.tnw");
  EXPECT_TRUE(wizards->CurrentCacheValue().starts_with("/FOLDER:C:\\Wizards\\/CACHEVALUE:"));
  EXPECT_TRUE(wizards->CurrentCacheValue().ends_with("/"));
}

TEST_F(PluginsTest, PluginInstallAnswersItsVersion) {
  auto probe = make_object<TPluginInstall>();
  EXPECT_EQ(probe->get_Version(), "3.0");
  EXPECT_EQ(probe->get_Version(), "3.0");
}

}  // namespace
