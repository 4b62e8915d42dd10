#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/fonts.h"
#include "testsupport/temp_machine.h"
#include "platform/ui/script.h"
#include "platform/ui/tests/qt_app.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using testsupport::TempMachine;
namespace ui = platform::ui;

class HelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::qt_app();
    ui::clear_shown();
    ui::set_script({});
  }
  void TearDown() override {
    ui::clear_script();
    unsetenv("TNP_PROCESS_LOG");
    unsetenv("TNP_PROCESS_DRY_RUN");
    unsetenv("TNP_DEBUG_FILE");
  }
  TempMachine machine_;
};

TEST_F(HelpersTest, FoldersOfTheMachine) {
  EXPECT_EQ(NQ_GetTempDir(), "C:\\windows\\temp\\");
  EXPECT_EQ(NQ_GetSystemDir(), "C:\\windows\\system32");
  EXPECT_EQ(NQ_GetSpecialFolder(CSIDL_WINDOWS), "C:\\windows");
  EXPECT_EQ(NQ_GetSpecialFolder(CSIDL_PROGRAM_FILES), "C:\\Program Files");
  EXPECT_EQ(NQ_GetSpecialFolder(0x7777), "");
  EXPECT_FALSE(NQ_GetUserName().empty());
  const std::string temp = NQ_GetTempFileName("TAUpdate");
  EXPECT_TRUE(temp.starts_with("C:\\windows\\temp\\TAU")) << temp;
  EXPECT_NE(NQ_GetTempFileName("TAU"), temp);
}

TEST_F(HelpersTest, FilesWholeAndBySize) {
  TempMachine::write(machine_.c() / "data" / "Some File.txt", "12345");
  EXPECT_EQ(NQ_GetFileSize("C:\\data\\some file.txt"), 5);
  EXPECT_EQ(NQ_GetFileSize("C:\\data\\*.txt"), 5);
  EXPECT_EQ(NQ_GetFileSize("C:\\data\\missing.txt"), 0);
  EXPECT_EQ(NQ_GetFileSize("C:\\data"), 0);  // a folder
  EXPECT_EQ(NQ_GetLongFilename("c:\\DATA\\some FILE.txt"), "C:\\data\\Some File.txt");
  EXPECT_EQ(NQ_GetLongFilename("C:\\data\\missing.txt"), "C:\\data\\missing.txt");

  EXPECT_EQ(NQ_ReadFileToString("C:\\data\\Some File.txt", "none"), "12345");
  EXPECT_EQ(NQ_ReadFileToString("C:\\data\\missing.txt", "none"), "none");
  {
    auto locked = platform::File::open("C:\\data\\Some File.txt", platform::Access::Read, platform::kShareNone,
                                       platform::Disposition::OpenExisting);
    ASSERT_TRUE(locked);
    EXPECT_EQ(NQ_ReadFileToString("C:\\data\\Some File.txt", "locked"), "locked");
  }

  NQ_WriteStringToFile("C:\\data\\out.txt", "one\ntwo\r\nthree\rfour");
  EXPECT_EQ(TempMachine::read(machine_.c() / "data" / "out.txt"), "one\r\ntwo\r\nthree\r\nfour\r\n");
  NQ_WriteStringToFile("C:\\data\\out.txt", "");
  EXPECT_EQ(TempMachine::read(machine_.c() / "data" / "out.txt"), "");
  EXPECT_THROW(NQ_WriteStringToFile("C:\\missing\\out.txt", "x"), platform::Win32Error);
}

TEST_F(HelpersTest, DebugOutputCarriesTheTracePrefix) {
  const auto log = machine_.root() / "debug.log";
  setenv("TNP_DEBUG_FILE", log.c_str(), 1);
  NQ_DebugOut("Call to GetLongPathNameA() failed!");
  EXPECT_EQ(TempMachine::read(log), "[tnTNX] Call to GetLongPathNameA() failed! - \n");
}

TEST_F(HelpersTest, ShellFailureShowsFileParametersAndSystemText) {
  tnShellExecuteEx("C:\\windows\\missing.exe", "/a b");
  tnShellExecute("C:\\windows\\missing.exe");
  const std::vector<ui::ShownItem> log = ui::shown();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, "box error ok");
  EXPECT_EQ(log[0].text, "C:\\windows\\missing.exe (/a b): The system cannot find the file specified. (rc: 2)");
  EXPECT_EQ(log[1].text, "C:\\windows\\missing.exe: The system cannot find the file specified. (rc: 2)");
}

TEST_F(HelpersTest, AddressesOpenAsGiven) {
  const auto log = machine_.root() / "process.log";
  setenv("TNP_PROCESS_LOG", log.c_str(), 1);
  setenv("TNP_PROCESS_DRY_RUN", "1", 1);
  NQ_OpenURL("WWW.Example.com/Page");
  NQ_OpenURL("https://example.com/A");
  NQ_OpenURL("user@example.com");
  NQ_OpenURL("Ftp://host/File");
  const std::string starts = TempMachine::read(log);
  EXPECT_NE(starts.find("WWW.Example.com/Page"), std::string::npos) << starts;
  EXPECT_NE(starts.find("https://example.com/A"), std::string::npos) << starts;
  EXPECT_NE(starts.find("mailto: user@example.com"), std::string::npos) << starts;
  EXPECT_NE(starts.find("Ftp://host/File"), std::string::npos) << starts;
  EXPECT_EQ(starts.find("mailto: https"), std::string::npos) << starts;
  EXPECT_TRUE(ui::shown().empty());
}

TEST_F(HelpersTest, TreePaths) {
  QTreeWidget tree;
  auto* a = new QTreeWidgetItem(&tree, QStringList{"A"});
  std::vector<std::string> names{"B", "C"};
  QTreeWidgetItem* c = NQ_AddTreePathRec(a, names, 3, 4);
  EXPECT_TRUE(names.empty());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->data(0, kTreeImageIndexRole).toInt(), 3);
  EXPECT_EQ(c->data(0, kTreeSelectedImageIndexRole).toInt(), 4);
  struct Case {
    const QTreeWidgetItem* node;
    bool node_in, root_in;
    const char* path;
  } cases[] = {
      {c, true, true, "A\\B\\C"}, {c, true, false, "B\\C"}, {c, false, false, "B"},
      {c, false, true, "A\\B"},   {a, true, false, ""},     {a, true, true, "A"},
      {a, false, false, ""},
  };
  for (const Case& k : cases) EXPECT_EQ(NQ_GetTreeNodePath(k.node, k.node_in, k.root_in), k.path) << k.path;

  // Existing children are found again ignoring case; new ones keep the given spelling.
  std::vector<std::string> again{"b", "\u00e4rger"};
  QTreeWidgetItem* d = NQ_AddTreePath(a, again);
  EXPECT_EQ(d->parent(), c->parent());
  std::vector<std::string> upper{"B", "\u00c4RGER"};
  EXPECT_EQ(NQ_AddTreePath(a, upper), d);
  EXPECT_EQ(a->child(0)->childCount(), 2);
  std::vector<std::string> none;
  EXPECT_EQ(NQ_AddTreePath(a, none), a);
}

TEST_F(HelpersTest, FontLookupWithoutWindows) {
  EXPECT_FALSE(NQ_FontInstalled("No Such Font Family 12345"));
  EXPECT_FALSE(NQ_FontInstalled(""));
  // Any installed family is found in other letter case too.
  const std::vector<std::string> families = platform::font_families();
  if (!families.empty()) {
    std::string name = families.front();
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(NQ_FontInstalled(name)) << name;
  }
}

}  // namespace
