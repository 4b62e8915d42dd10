#include "engine/TarnixException.h"

#include "engine/tnpEngine_Strings.h"

#include <gtest/gtest.h>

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

TEST(TarnixExceptionTest, FileEndingsFollowTheLanguage) {
  tnpEngineSetTranslation({{esPluginFilename, "Plugin-Dateiname:"}});
  EXPECT_EQ(ETarnixException::CreateForPlugin("m", "f").Message(), "m\r\n\r\n(Plugin-Dateiname: f)");
  EXPECT_EQ(tnpEngineText(esWizardFilename), "Wizard Filename:") << "untranslated entries stay";
  tnpEngineSetTranslation({});
  EXPECT_EQ(tnpEngineText(esPluginFilename), "Plugin Filename:");
  EXPECT_EQ(tnpEngineText(1), "");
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
