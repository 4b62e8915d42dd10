// The installed tnpInfo started as a process, as the other programs start it: what it shows for
// each kind of start and that it ends by itself.
#include "info/tests/InfoFixture.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

namespace {

class InfoProgramTest : public info_test::InstalledSuite {
 protected:
  // Runs tnpInfo with the arguments; the boxes it showed come back from its log.
  std::vector<platform::ui::ShownItem> Run(const std::vector<std::string>& arguments, int& exit_code) {
    const std::filesystem::path log = machine_->outside() / "ui.log";
    std::filesystem::create_directories(log.parent_path());
    std::filesystem::remove(log);
    setenv("TNP_UI_LOG", log.c_str(), 1);
    std::optional<platform::Process> process =
        platform::start_program(std::string(info_test::kBase) + "bin\\tnpInfo.exe", arguments);
    unsetenv("TNP_UI_LOG");
    EXPECT_TRUE(process);
    if (!process) return {};
    exit_code = process->wait().value_or(-1);
    std::vector<platform::ui::ShownItem> shown;
    std::istringstream lines(platform::testing::TempMachine::read(log));
    for (std::string line; std::getline(lines, line);)
      if (auto item = platform::ui::parse_log_line(line)) shown.push_back(*item);
    return shown;
  }
};

TEST_F(InfoProgramTest, WithoutArgumentsItEndsShowingNothing) {
  int rc = -1;
  EXPECT_TRUE(Run({}, rc).empty());
  EXPECT_EQ(rc, 0);
}

TEST_F(InfoProgramTest, ASwitchOfAnotherProgramShowsThePlainMessage) {
  int rc = -1;
  const auto shown = Run({"/CONFIG_FAVORITES", "/INFO_TIPS"}, rc);
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "box plain ok");
  EXPECT_EQ(shown[0].text, "Sorry, but I can not understand the command line parameter /CONFIG_FAVORITES");
}

TEST_F(InfoProgramTest, ItemInformationWithoutAPushShowsTheErrorAndEnds) {
  (void)options->ItemInfoPop();
  int rc = -1;
  const auto shown = Run({"/INFO_ITEM"}, rc);
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "box error ok");
}

TEST_F(InfoProgramTest, TipNumber999EndsTheProgramAndStartsTheTipsOver) {
  options->set_TipOfDayNumber(999);
  options->set_DisplayTipOfDay(true);
  int rc = -1;
  EXPECT_TRUE(Run({"/INFO_TIPS"}, rc).empty());
  EXPECT_EQ(rc, 0);
  platform::reg_reset_cache();
  EXPECT_EQ(options->TipOfDayNumber(), 0);
  EXPECT_TRUE(options->DisplayTipOfDay());
}

}  // namespace
