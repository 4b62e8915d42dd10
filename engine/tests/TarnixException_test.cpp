#include "engine/TarnixException.h"

#include "engine/tests/EngineTestSupport.h"
#include "engine/tnpEngine_Strings.h"
#include "platform/text.h"
#include "platform/ui/localizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace {

TEST(TarnixExceptionTest, ConstructorsAndFileEndings) {
  EXPECT_EQ(ETarnixException::Create("plain %s").Message(), "plain %s");
  EXPECT_EQ(ETarnixException::CreateFmt("a %s b %s 100%%", {"1", "%s"}).Message(), "a 1 b %s 100%");
  EXPECT_EQ(ETarnixException::CreateForPlugin("m", "C:\\p%s.plugin").Message(),
            "m\r\n\r\n(Plugin Filename: C:\\p%s.plugin)");
  EXPECT_EQ(ETarnixException::CreateForPluginFmt("m \"%s\"", {"x"}, "100%d.plugin").Message(),
            "m \"x\"\r\n\r\n(Plugin Filename: 100%d.plugin)");
  EXPECT_EQ(ETarnixException::CreateForWizard("m %s", "w").Message(), "m %s\r\n\r\n(Wizard Filename: w)");
  EXPECT_EQ(ETarnixException::CreateForWizardFmt("m %s", {"%%"}, "w%").Message(),
            "m %%\r\n\r\n(Wizard Filename: w%)");
  EXPECT_STREQ(ETarnixException::Create("what").what(), "what");
}

TEST(TarnixExceptionTest, TextsFollowTheLanguageSwitch) {
  engine_test::TestMachine machine;
  machine.Write("C:\\lang\\tnpEngine.DE",
                machine.read(std::filesystem::path(TNP_SOURCE_DIR) / "engine/install/lang/tnpEngine.DE"));
  auto& localizer = platform::ui::Localizer::instance();
  localizer.set_folder(machine.Host("C:\\lang"));
  localizer.init();
  localizer.switch_to("DE");
  EXPECT_EQ(ETarnixException::CreateForPlugin("m", "f").Message(), "m\r\n\r\n(Plugin-Dateiname: f)");
  EXPECT_EQ(tnpEngineText(esPluginNameEmpty), "Der Parameter NAME darf nicht leer sein");
  localizer.switch_to("");
  EXPECT_EQ(tnpEngineText(esPluginFilename), "Plugin Filename:");
  EXPECT_EQ(tnpEngineText(1), "");
  localizer.reset();
}

TEST(TarnixExceptionTest, InsertParamsFillsEachPlaceholderOnce) {
  EXPECT_EQ(tnpEngineInsertParams("%1 [%2]", {"a", "b"}), "a [b]");
  EXPECT_EQ(tnpEngineInsertParams("%1 %1 %10", {"x"}), "x %1 %10");
  EXPECT_EQ(tnpEngineInsertParams("%1-%2", {"%2", "y"}), "%2-y");
  EXPECT_EQ(tnpEngineInsertParams("100% %", {}), "100% %");
}

TEST(TarnixExceptionTest, StandardIntegerConversion) {
  EXPECT_EQ(tnpStrToInt(" 42"), 42);
  EXPECT_EQ(tnpStrToInt("-2147483648"), -2147483648LL);
  EXPECT_EQ(tnpStrToInt("$FFFFFFFF"), -1);
  EXPECT_EQ(tnpStrToInt("0x10"), 16);
  for (const char* bad : {"", "12k", "2147483648", "1 ", "--1", "$", "0x"})
    EXPECT_THROW((void)tnpStrToInt(bad), EConvertError) << bad;
  EXPECT_EQ(tnpStrToIntDef("x", 7), 7);
}

}  // namespace

namespace {

// Placeholders of a text in order ("%1", "%s" ...), so a translation cannot drop or add one.
std::vector<std::string> Placeholders(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    std::size_t j = i + 1;
    if (text[j] == 's') ++j;
    else
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j > i + 1) out.push_back(text.substr(i, j - i));
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(EngineTextsTest, GermanFileCoversEveryTextWithItsPlaceholders) {
  const std::string file = TNP_SOURCE_DIR "/engine/install/lang/tnpEngine.DE";
  const auto table = platform::ui::parse_language_file(engine_test::TestMachine::read(file), file);
  // Besides the string table the file holds only the texts of the hive dialogs' forms.
  auto strings = table.end();
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (platform::iequals(it->first, "Strings")) {
      strings = it;
    } else {
      EXPECT_TRUE(platform::iequals(it->first, "PluginUnitRegLoadForm") ||
                  platform::iequals(it->first, "PluginUnitRegLoadMachineForm"))
          << it->first;
    }
  }
  ASSERT_NE(strings, table.end());
  std::map<int, std::string> german;
  for (const auto& [key, value] : strings->second) german[std::stoi(key)] = value;
  for (const auto& [entry, text] : tnpEngineBuiltInTexts()) {
    ASSERT_TRUE(german.count(entry)) << entry << " has no German text";
    EXPECT_EQ(Placeholders(german[entry]), Placeholders(text)) << entry;
  }
  EXPECT_EQ(german.size(), tnpEngineBuiltInTexts().size()) << "no entry the engine does not have";
  EXPECT_EQ(german[esRecWarningStars].size(), 70u);
}

}  // namespace
