#include "install_fixture.h"
#include "platform/ui/script.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

namespace ui = platform::ui;

// Runs the demo program as its own process, headless, its boxes answered by the script.
class HeadlessRunTest : public common_testing::InstalledSuite {
 protected:
  struct Run {
    int exit_code = -1;
    std::string out;
    std::vector<ui::ShownItem> shown;
  };
  Run run(const std::vector<std::string>& script) {
    const auto script_file = machine_.root() / "ui-script.txt";
    const auto log_file = machine_.root() / "ui-log.txt";
    std::ofstream(script_file) << [&] {
      std::string s = "# answers for the demo\n";
      for (const std::string& e : script) s += e + "\n";
      return s;
    }();
    std::filesystem::remove(log_file);
    setenv("TNP_UI_SCRIPT", script_file.c_str(), 1);
    setenv("TNP_UI_LOG", log_file.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Run r;
    if (FILE* p = popen(TNP_BOX_DEMO " 2>/dev/null", "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, p)) r.out += buffer;
      const int status = pclose(p);
      r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    unsetenv("TNP_UI_SCRIPT");
    unsetenv("TNP_UI_LOG");
    std::ifstream log(log_file);
    for (std::string line; std::getline(log, line);) {
      if (auto item = ui::parse_log_line(line)) r.shown.push_back(*item);
    }
    return r;
  }
};

TEST_F(HeadlessRunTest, ATestLanguageTranslatesStringsAndControls) {
  language_file("tnpDemo.TS",
                "[Strings]\n65000=Weitermachen?\n65001=Weiter mit %1.\n"
                "[TDemoForm]\nbtnGo.Caption=Los\n");
  set_language("TS");
  const std::string picked = (machine_.c() / "Data" / "Item.tnp").string();
  const Run r = run({"yes", "path " + picked});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "language=TS button=Los\n");
  ASSERT_EQ(r.shown.size(), 3u);
  EXPECT_EQ(r.shown[0].kind, "box question yes-no");
  EXPECT_EQ(r.shown[0].caption, "Tarnix Pro Demo");  // the active window's title, tokens replaced
  EXPECT_EQ(r.shown[0].text, "Weitermachen?");
  EXPECT_EQ(r.shown[0].answer, "yes");
  EXPECT_EQ(r.shown[1].kind, "open-file");
  EXPECT_EQ(r.shown[2].kind, "box information ok");
  EXPECT_EQ(r.shown[2].text, "Weiter mit C:\\Data\\Item.tnp.");
}

TEST_F(HeadlessRunTest, AnUnknownCodeKeepsTheBuiltInTexts) {
  language_file("tnpDemo.TS", "[Strings]\n65000=Weitermachen?\n[TDemoForm]\nbtnGo.Caption=Los\n");
  set_language("XX");
  const Run r = run({"no"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "language=XX button=Go\n");
  ASSERT_EQ(r.shown.size(), 2u);
  EXPECT_EQ(r.shown[0].text, "Do you want to continue?");
  EXPECT_EQ(r.shown[0].answer, "no");
  EXPECT_EQ(r.shown[1].kind, "box warning ok");
  EXPECT_EQ(r.shown[1].text, "Stopped.");
  EXPECT_EQ(r.shown[1].answer, "ok (default)");
}

}  // namespace
