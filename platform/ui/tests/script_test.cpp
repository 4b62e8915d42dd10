#include "platform/ui/message_box.h"
#include "platform/ui/script.h"
#include "qt_app.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::ui;

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::qt_app();
    clear_shown();
  }
  void TearDown() override { clear_script(); }
};

TEST_F(ScriptTest, BoxesTakeTheirAnswersInOrderAndAreLogged) {
  set_script({"yes", "NO", "ok", "ignore", "close"});
  EXPECT_EQ(message_box({nullptr, "Main", "Go on?", BoxIcon::Question, BoxButtons::YesNo}), BoxAnswer::Yes);
  EXPECT_EQ(message_box({nullptr, "Main", "Really?", BoxIcon::Question, BoxButtons::YesNo}), BoxAnswer::No);
  EXPECT_EQ(message_box({nullptr, "", "Done", BoxIcon::Information, BoxButtons::Ok}), BoxAnswer::Ok);
  EXPECT_EQ(message_box({nullptr, "", "Failed", BoxIcon::Warning, BoxButtons::AbortRetryIgnore}), BoxAnswer::Ignore);
  EXPECT_EQ(message_box({nullptr, "", "Sure?", BoxIcon::Question, BoxButtons::OkCancel}), BoxAnswer::Closed);
  const std::vector<ShownItem> log = shown();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].kind, "box question yes-no");
  EXPECT_EQ(log[0].caption, "Main");
  EXPECT_EQ(log[0].text, "Go on?");
  EXPECT_EQ(log[0].answer, "yes");
  EXPECT_EQ(log[1].answer, "no");
  EXPECT_EQ(log[2].kind, "box information ok");
  EXPECT_EQ(log[3].kind, "box warning abort-retry-ignore");
  EXPECT_EQ(log[4].answer, "closed");
}

TEST_F(ScriptTest, WithoutAnEntryOnlyAnOkBoxIsConfirmed) {
  set_script({});
  struct Case {
    BoxButtons buttons;
    BoxAnswer expected;
  } cases[] = {{BoxButtons::Ok, BoxAnswer::Ok},
               {BoxButtons::YesNo, BoxAnswer::Closed},
               {BoxButtons::OkCancel, BoxAnswer::Closed},
               {BoxButtons::AbortRetryIgnore, BoxAnswer::Closed}};
  for (const Case& c : cases) {
    EXPECT_EQ(message_box({nullptr, "", "text", BoxIcon::Error, c.buttons}), c.expected);
  }
  EXPECT_EQ(shown().front().answer, "ok (default)");
}

TEST_F(ScriptTest, AnAnswerThatIsNoButtonOfTheBoxIsAScriptError) {
  set_script({"yes"});
  EXPECT_EQ(message_box({nullptr, "", "Only OK here", BoxIcon::Error, BoxButtons::Ok}), BoxAnswer::Closed);
  EXPECT_NE(shown().front().answer.find("script error"), std::string::npos);
}

TEST_F(ScriptTest, LogLinesKeepTabsAndLineBreaks) {
  const ShownItem item{"box error ok", "Cap\ttion", "line 1\r\nline 2 \\ end", "ok"};
  const std::string line = format_log_line(item);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const auto back = parse_log_line(line);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->caption, item.caption);
  EXPECT_EQ(back->text, item.text);
  EXPECT_FALSE(parse_log_line("only\ttwo"));
  EXPECT_FALSE(parse_log_line("a\tb\tc\td\\"));
}

}  // namespace
