#include "common/tnpLocalizer.h"
#include "install_fixture.h"
#include "platform/ini.h"
#include "platform/ui/localizer.h"

#include <gtest/gtest.h>

namespace {

constexpr platform::ui::ResourceString kText{"tnpDemo", 65000, "Do you want to continue?"};

class LocalizerInitTest : public common_testing::InstalledSuite {
 protected:
  void SetUp() override {
    InstalledSuite::SetUp();
    platform::ui::Localizer::instance().reset();
    trace_ = machine_.root() / "debug.log";
    setenv("TNP_DEBUG_FILE", trace_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TNP_DEBUG_FILE");
    platform::ui::Localizer::instance().reset();
    InstalledSuite::TearDown();
  }
  std::string trace() const { return testsupport::TempMachine::read(trace_); }
  std::filesystem::path trace_;
};

TEST_F(LocalizerInitTest, StoredCodeSwitchesTheProcess) {
  language_file("tnpDemo.TS", "[Strings]\n65000=Weiter?\n");
  set_language("TS");
  LocalizerInit();
  EXPECT_EQ(CurrentLanguage(), "TS");
  EXPECT_EQ(platform::ui::load_res_string(kText), "Weiter?");
  EXPECT_EQ(trace(), "");
}

TEST_F(LocalizerInitTest, WithoutACodeTheBuiltInTextsStay) {
  language_file("tnpDemo.TS", "[Strings]\n65000=Weiter?\n");
  LocalizerInit();  // nothing stored: the key is created, the value is missing
  EXPECT_EQ(CurrentLanguage(), "");
  EXPECT_EQ(platform::ui::load_res_string(kText), "Do you want to continue?");
  platform::RegKey key;
  EXPECT_EQ(platform::reg_open_key(platform::HKEY_CURRENT_USER, "Software\\Velmora Systems\\Tarnix Pro\\7.0",
                                   platform::kKeyRead, key),
            platform::kErrorSuccess);
}

TEST_F(LocalizerInitTest, AMissingLanguageFolderIsTracedAndTheCodeKept) {
  std::filesystem::remove_all(base_ / "lang");
  set_language("DE");
  LocalizerInit();
  EXPECT_EQ(CurrentLanguage(), "DE");
  EXPECT_EQ(platform::ui::load_res_string(kText), "Do you want to continue?");
  const std::string t = trace();
  EXPECT_TRUE(t.starts_with("[tnTNX] Try-Except block inside LocalizerInit(): ")) << t;
  EXPECT_NE(t.find(" - CurStep:LangBefore... - "), std::string::npos) << t;
}

TEST_F(LocalizerInitTest, ACodeThatIsNoFileNameIsRefusedAtTheSwitch) {
  set_language("..\\..\\cfg\\system");
  LocalizerInit();
  EXPECT_EQ(platform::ui::load_res_string(kText), "Do you want to continue?");
  EXPECT_NE(trace().find("CurStep:SwitchToExt..."), std::string::npos) << trace();
}

TEST_F(LocalizerInitTest, TheInstalledLanguageDescriptionsAreReadable) {
  for (const char* name : {"English.trc", "German.trc"}) {
    const std::string file = std::string(TNP_SOURCE_DIR "/common/install/lang/") + name;
    std::ifstream in(file, std::ios::binary);
    language_file(name, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  const std::string lang = "C:\\Program Files\\Tarnix Pro\\lang\\";
  EXPECT_EQ(platform::ini_read_string(lang + "English.trc", "TRC", "EXT", ""), "EN");
  EXPECT_EQ(platform::ini_read_string(lang + "German.trc", "TRC", "EXT", ""), "DE");
  EXPECT_EQ(platform::ini_read_string(lang + "German.trc", "TRC", "Title", ""), "Deutsch");
  for (const char* key : {"Title-Int", "Copyright", "URL", "Notice"})
    EXPECT_FALSE(platform::ini_read_string(lang + "German.trc", "TRC", key, "").empty()) << key;
}

}  // namespace
