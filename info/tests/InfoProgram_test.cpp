// The installed tnpInfo started as a process, as the other programs start it: what it shows for
// each kind of start and that it ends by itself.
#include "info/tests/InfoFixture.h"
#include "platform/process.h"
#include "runtime/TNXExecuter.h"

#include <QElapsedTimer>
#include <thread>

#include <gtest/gtest.h>

#include <map>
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
    std::istringstream lines(testsupport::TempMachine::read(log));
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

// Every window of the program speaks the user's language, not only those that load the engine
// (the tip of the day comes up at each start of the main window).
TEST_F(InfoProgramTest, ItSpeaksTheLanguageChosenInTheOptions) {
  options->set_UILanguageCode("DE");
  int rc = -1;
  const auto shown = Run({"/BOGUS"}, rc);
  options->set_UILanguageCode("");
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Leider verstehe ich den Befehlszeilenparameter nicht: /BOGUS");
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

// The other programs start tnpInfo through the runtime's executer: the start kinds resolve to the
// installed program and its switches, and the started program does what the switch says.
TEST_F(InfoProgramTest, TheExecuterStartsTheProgramForEachInfoKind) {
  const std::filesystem::path log = machine_->outside() / "executer-ui.log";
  std::filesystem::create_directories(log.parent_path());
  std::filesystem::remove(log);
  const std::map<TTNXExecuterType, std::string> switches = {
      {xexecInfoAbout, "/INFO_ABOUT"}, {xexecInfoTeam, "/INFO_TEAM"},   {xexecInfoStats, "/INFO_STATISTICS"},
      {xexecInfoTips, "/INFO_TIPS"},   {xexecInfoItem, "/INFO_ITEM"},   {xexecInfoLogfile, "/INFO_LOGFILE"}};
  TTNXExecuter executer;
  for (const auto& [kind, sw] : switches) {
    executer.SetTNXExecute(kind);
    EXPECT_EQ(executer.CMDLine(), std::string(info_test::kBase) + "bin\\tnpInfo.exe") << sw;
    EXPECT_EQ(executer.Param(), sw);
  }

  // The tips with the stored number 999 end by themselves and start over at 0.
  options->set_TipOfDayNumber(999);
  executer.SetTNXExecute(xexecInfoTips);
  executer.Execute();
  // The item information without a pushed file shows the engine's error and ends.
  (void)options->ItemInfoPop();
  setenv("TNP_UI_LOG", log.c_str(), 1);
  executer.SetTNXExecute(xexecInfoItem);
  executer.Execute();
  unsetenv("TNP_UI_LOG");

  QElapsedTimer clock;
  clock.start();
  bool tips_done = false, item_done = false;
  while ((!tips_done || !item_done) && clock.elapsed() < 60000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    platform::reg_reset_cache();
    tips_done = options->TipOfDayNumber() == 0;
    item_done = testsupport::TempMachine::read(log).find("box error ok") != std::string::npos;
  }
  EXPECT_TRUE(tips_done);
  EXPECT_TRUE(item_done);
}

}  // namespace
