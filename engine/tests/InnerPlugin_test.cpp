// The script object's change protocol and its small members, driven from VBScript.
#include "engine/InnerPlugin.h"

#include "engine/InputWindow.h"
#include "engine/TarnixException.h"
#include "engine/tests/InnerPluginTestSupport.h"
#include "engine/tnpEngine_Strings.h"
#include "platform/bus.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using engine_test::NqsetTest;
using platform::com::Variant;

const std::string kRefused =
    "Changes to the system are not allowed in the current state (only inside the Plugin_Apply event)";

// One call of every member that passes the protocol, each of which would change something.
const std::vector<std::string> kProtocolCalls = {
    "RegWriteValue \"HKCU\\Software\\T\\V\", \"1\", 1",
    "RegDeleteValue \"HKCU\\Software\\T\\Keep\"",
    "RegDeletePath \"HKCU\\Software\\T\\Sub\"",
    "IniWriteValue \"C:\\data\\a.ini\", \"S\", \"K\", \"v\"",
    "FileCopy \"C:\\data\\f.txt\", \"C:\\data\\copy.txt\"",
    "FileDelete \"C:\\data\\f.txt\"",
    "FileRename \"C:\\data\\f.txt\", \"C:\\data\\g.txt\"",
    "FileSetAttribute \"C:\\data\\f.txt\", \"H+\"",
    "FileBackup \"C:\\data\\f.txt\"",
    "FolderCreate \"C:\\data\\new\"",
    "FolderDelete \"C:\\data\\empty\"",
    "TxtSave",
    "TxtSaveAs \"C:\\data\\other.txt\"",
    "TxtSetLine 1, \"x\"",
    "TxtInsertLine 1, \"x\"",
    "TxtDeleteLine 1",
};

class ProtocolTest : public NqsetTest {
 protected:
  void SetUp() override {
    machine.Write("C:\\data\\f.txt", "line one\r\n");
    machine.MakeFolder("C:\\data\\empty");
    machine.MakeFolder("C:\\data\\Sub");
    ASSERT_EQ(Apply("RegWriteValue \"HKCU\\Software\\T\\Keep\", \"k\", 1\n"
                    "RegWriteValue \"HKCU\\Software\\T\\Sub\\V\", \"s\", 1"), "");
    ASSERT_EQ(Init("TxtOpen \"C:\\data\\f.txt\""), "");
  }
  // Nothing that any call of kProtocolCalls changes has changed.
  void ExpectUnchanged() {
    EXPECT_TRUE(Eval("IsEmpty(RegReadValue(\"HKCU\\Software\\T\\V\"))").as_bool());
    EXPECT_EQ(EvalText("RegReadValue(\"HKCU\\Software\\T\\Keep\")"), "k");
    EXPECT_TRUE(Eval("RegPathExists(\"HKCU\\Software\\T\\Sub\")").as_bool());
    EXPECT_FALSE(machine.Exists("C:\\data\\a.ini"));
    EXPECT_FALSE(machine.Exists("C:\\data\\copy.txt"));
    EXPECT_FALSE(machine.Exists("C:\\data\\g.txt"));
    EXPECT_EQ(machine.Read("C:\\data\\f.txt"), "line one\r\n");
    EXPECT_FALSE(machine.Exists("C:\\Backup\\f.txt.001.qzb"));
    EXPECT_FALSE(machine.Exists("C:\\data\\new"));
    EXPECT_TRUE(machine.Exists("C:\\data\\empty"));
    EXPECT_FALSE(machine.Exists("C:\\data\\other.txt"));
    EXPECT_EQ(EvalText("TxtGetLineCount()"), "1");
    EXPECT_EQ(EvalText("TxtGetLine(1)"), "line one");
  }
};

TEST_F(ProtocolTest, EveryChangeIsRefusedOutsideTheApplyEventWhateverTheOptions) {
  for (const bool safe : {false, true}) {
    pluginOptions->flags["SafeMode"] = safe;
    values->RecordFile.SetRecording(safe);
    for (const std::string& call : kProtocolCalls) EXPECT_EQ(Init(call), kRefused) << call;
  }
  ExpectUnchanged();
  EXPECT_TRUE(platform::ui::shown().empty()) << "no question before the refusal";
  EXPECT_TRUE(values->RecordFile.Lines.empty());
}

TEST_F(ProtocolTest, SafeModeNoRefusesNamingTheActionAndChangesNothing) {
  Start(2);
  ASSERT_EQ(Init("TxtOpen \"C:\\data\\f.txt\""), "");
  pluginOptions->flags["SafeMode"] = true;
  values->RecordFile.SetRecording(true);
  std::vector<std::string> answers(kProtocolCalls.size(), "no");
  platform::ui::set_script(answers);
  for (const std::string& call : kProtocolCalls) {
    const std::string error = Apply(call);
    EXPECT_EQ(error.rfind("User has disallowed the action (", 0), 0u) << call << ": " << error;
  }
  EXPECT_EQ(Apply("RegWriteValue \"HKCU\\Software\\T\\V\", \"1\", 1"),
            "User has disallowed the action (Write [1] to the registry path [HKCU\\Software\\T\\V])");
  ExpectUnchanged();
  EXPECT_EQ(platform::ui::shown().size(), kProtocolCalls.size() + 1);
  EXPECT_TRUE(values->RecordFile.Lines.empty());
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(ProtocolTest, SafeModeYesAsksOnceAndChanges) {
  pluginOptions->flags["SafeMode"] = true;
  platform::ui::set_script({"yes"});
  pluginOptions->safe_mode_reads = 0;
  ASSERT_EQ(Apply("RegWriteValue \"HKCU\\Software\\T\\V\", \"1\", 1"), "");
  EXPECT_EQ(EvalText("RegReadValue(\"HKCU\\Software\\T\\V\")"), "1");
  EXPECT_EQ(pluginOptions->safe_mode_reads, 2) << "asked anew at each step";
  const auto shown = platform::ui::shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "box question yes-no");
  EXPECT_EQ(shown[0].text,
            "The plugin would like to make the following change(s) to your system:\r\n\r\n"
            "Write [1] to the registry path [HKCU\\Software\\T\\V]\r\n\r\n"
            "Do you allow this? Note: If you select \"No\", the plugin is not allowed to perform this "
            "action so no changes will be made and it will be shut down.");
}

TEST_F(ProtocolTest, TheQuestionShowsControlCharactersVisibly) {
  pluginOptions->flags["SafeMode"] = true;
  platform::ui::set_script({"no"});
  EXPECT_NE(Apply("RegWriteValue \"HKCU\\Software\\T\\V\", \"a\" & vbCrLf & vbTab & Chr(7) & \"b\", 1"), "");
  const auto shown = platform::ui::shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find("Write [a<CR><LF><TAB><#07>b] to"), std::string::npos) << shown[0].text;
}

TEST_F(ProtocolTest, WithoutSafeModeLoggingOrRecordingNoActionTextIsBuilt) {
  values->ActionText.clear();
  ASSERT_EQ(Apply("FileDelete \"C:\\data\\f.txt\""), "");
  EXPECT_FALSE(machine.Exists("C:\\data\\f.txt"));
  EXPECT_EQ(values->ActionText, "");
  EXPECT_TRUE(LogLines().empty());
  // Only the perform step's own errors can occur.
  EXPECT_EQ(Apply("RegWriteValue \"HKCU\\Software\\T\\V\", \"1\", 7"),
            "The value \"7\" as TYPE parameter for RegWriteValue() is not known");
}

TEST_F(ProtocolTest, LevelTwoLogsEveryActionBeforeTheChange) {
  Start(2);
  ASSERT_EQ(Apply("RegWriteValue \"HKCU\\Software\\T\\V\", \"1\", 1\n"
                  "FileCopy \"C:\\data\\f.txt\", \"C:\\data\\copy.txt\""), "");
  // A change that fails after the protocol keeps its log line.
  EXPECT_EQ(Apply("FileCopy \"C:\\data\\f.txt\", \"C:\\data\\copy.txt\""),
            "Unable to copy the file \"C:\\data\\f.txt\" to \"C:\\data\\copy.txt\" - maybe a file with this "
            "name already exist");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "ACTION....: Write [1] to the registry path [HKCU\\Software\\T\\V]",
                            "ACTION....: Copy the file \"C:\\data\\f.txt\" to \"C:\\data\\copy.txt\"",
                            "ACTION....: Copy the file \"C:\\data\\f.txt\" to \"C:\\data\\copy.txt\"",
                        }));
}

TEST_F(ProtocolTest, RecordModeRecordsRegistryLinesAndWarnsOfOtherChanges) {
  values->RecordFile.SetRecording(true);
  ASSERT_EQ(Apply("RegWriteValue \"HKCU\\Software\\T\\V\", \"1\", 2\n"
                  "RegDeleteValue \"HKCU\\Software\\T\\Keep\"\n"
                  "RegDeletePath \"HKCU\\Software\\T\\Sub\\\"\n"
                  "FileDelete \"C:\\data\\f.txt\""), "");
  const std::string stars = "; *WARNING*" + std::string(61, '*');
  EXPECT_EQ(values->RecordFile.Lines, (std::vector<std::string>{
                                          "[HKEY_CURRENT_USER\\Software\\T]",
                                          "\"V\"=dword:00000001",
                                          " ",
                                          "[HKEY_CURRENT_USER\\Software\\T]",
                                          "\"Keep\"=-",
                                          " ",
                                          "[-HKEY_CURRENT_USER\\Software\\T\\Sub]",
                                          " ",
                                          stars,
                                          "; A plugin has performed an action that can not be recorded",
                                          "; Action: Delete the file \"C:\\data\\f.txt\"",
                                          stars,
                                          " ",
                                      }));
  EXPECT_EQ(values->RecordKey, "");
  EXPECT_EQ(values->RecordValueName, "");
  EXPECT_EQ(values->RecordData, "");
  EXPECT_TRUE(values->RecordFile.WarningsIssued());
}

TEST_F(ProtocolTest, AFailedChangeIsNotRecorded) {
  values->RecordFile.SetRecording(true);
  // The default value takes only texts: the protocol describes, the change fails.
  EXPECT_EQ(Apply("RegWriteValue \"HKCU\\Software\\T\\@\", \"1\", 2"),
            "Type of registry-value has to be string or expand string if writing the (Default) value (\"@\")");
  EXPECT_EQ(Apply("FolderDelete \"C:\\data\\missing\""),
            "Unable to delete the directory \"C:\\data\\missing\" - maybe this directory does not exists or it "
            "is not empty");
  EXPECT_TRUE(values->RecordFile.Lines.empty());
  EXPECT_FALSE(values->RecordFile.WarningsIssued());
}

TEST_F(ProtocolTest, AnEntryDescribedWhileNotRecordingIsNeverRecordedLater) {
  Start(2);  // descriptions are made, record mode is off
  ASSERT_EQ(Apply("RegWriteValue \"HKCU\\Software\\T\\V\", \"1\", 1"), "");
  values->RecordKey = "HKEY_CURRENT_USER\\Stale";  // as a failed change would leave it
  values->RecordFile.SetRecording(true);
  ASSERT_EQ(Apply("FolderCreate \"C:\\data\\new\""), "");
  ASSERT_EQ(values->RecordFile.Lines.size(), 5u);
  EXPECT_EQ(values->RecordFile.Lines[2], "; Action: Create the directory \"C:\\data\\new\"");
}

TEST_F(NqsetTest, SmallMembers) {
  EXPECT_EQ(Eval("GetModeRemote()"), Variant::from_bool(false));
  EXPECT_EQ(Eval("GetModeRecord()"), Variant::from_bool(false));
  values->RecordFile.SetRecording(true);
  EXPECT_EQ(Eval("GetModeRecord()"), Variant::from_bool(true));
  EXPECT_EQ(Eval("GetWinVer()"), Variant::from_i4(6));
  values->RunningOS = 3;
  EXPECT_EQ(Eval("GetWinVer()"), Variant::from_i4(6)) << "the first answer stays";
  EXPECT_EQ(EvalText("GetWinDir()"), "C:\\windows\\");
  EXPECT_EQ(EvalText("GetWinSysDir()"), "C:\\windows\\system32\\");
  EXPECT_EQ(Eval("GetUIElementsCount()"), Variant::from_i4(-1));
  EXPECT_EQ(Eval("TxtClose()"), Variant::from_bool(true));
  ASSERT_EQ(Init("Restart\nLogoff\nDisable\nDataInvalid \"x\"\nSetUIElement 2, \"two\"\nSetUIElementEx 3, 4"), "");
  EXPECT_TRUE(values->RestartRequired);
  EXPECT_TRUE(values->LogoffRequired);
  EXPECT_TRUE(values->Disabled);
  EXPECT_TRUE(values->UIElementsDirty);
  EXPECT_EQ(EvalText("GetUIElement(2)"), "two");
  EXPECT_EQ(EvalText("GetUIElementEx(3)"), "4");
  EXPECT_EQ(Init("x = GetUIElement(0)"), "Unable to access UI element \"0\" - index out of bounds");
  EXPECT_EQ(Init("SetUIElementEx 513, 1"), "Unable to access extended UI element \"513\" - index out of bounds");
}

TEST(InnerPluginMisc, AnUnknownRunningOSFails) {
  engine_test::TestMachine machine;
  engine_test::InstalledOptions options;
  TCommonPluginValues values(platform::com::make_object<testsupport::FakeGlobalOptions>());
  values.RunningOS = 0;
  TInnerPlugin_Misc misc(values);
  EXPECT_THROW(
      {
        try {
          (void)misc.GetWinVer();
        } catch (const ETarnixException& e) {
          EXPECT_STREQ(e.what(), "Unable to retrieve the version of the current operation system");
          throw;
        }
      },
      ETarnixException);
}

TEST_F(NqsetTest, MessagesFollowTheirOptions) {
  ASSERT_EQ(Init("MsgInformation \"i\"\nMsgWarning \"w\"\nMsgError \"e\"\nDebugMsg \"d\""), "");
  EXPECT_TRUE(platform::ui::shown().empty());
  pluginOptions->flags["AllowMessages"] = true;
  pluginOptions->flags["AllowDebugMessages"] = true;
  ASSERT_EQ(Init("MsgInformation \"i\"\nMsgWarning \"w\"\nMsgError \"e\"\nDebugMsg \"d\""), "");
  const auto shown = platform::ui::shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].kind, "box information ok");
  EXPECT_EQ(shown[1].kind, "box warning ok");
  EXPECT_EQ(shown[2].kind, "box error ok");
  EXPECT_EQ(shown[2].text, "e");
  EXPECT_EQ(shown[3].text, "Debug Message Output from plugin:\r\n\r\nd");
}

TEST_F(NqsetTest, IndicateSettingChangeBroadcastsWinIniChange) {
  auto bus = platform::MessageBus::open();
  ASSERT_TRUE(bus);
  ASSERT_EQ(Init("IndicateSettingChange"), "");
  const auto message = bus->receive(2000);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->message, platform::kWmWinIniChange);
  EXPECT_EQ(message->wparam, 0u);
  EXPECT_EQ(message->lparam, 0);
}

TEST_F(NqsetTest, InputWindowWithoutAWindowSystemCountsAsCancelled) {
  if (QCoreApplication::instance()) GTEST_SKIP() << "this process already has its application object";
  EXPECT_TRUE(Eval("IsEmpty(InputWindow(\"Your name?\", \"proposed\", 1))").as_bool());
  const auto shown = platform::ui::shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].answer, "reject (no window system)");
}

QApplication& App() {
  static int argc = 1;
  static char name[] = "nqset_tests";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

TEST_F(NqsetTest, InputWindowAnswersTheEditOrEmpty) {
  (void)App();
  platform::ui::set_script({"set ediMain typed", "click btnOK", "click btnCancel", "set ediMain ", "accept"});
  EXPECT_EQ(Eval("InputWindow(\"Your name?\", \"proposed\", 1)"), Variant::from_string("typed"));
  EXPECT_TRUE(Eval("InputWindow(\"Your name?\", \"proposed\", 1)").is_empty());
  EXPECT_EQ(Eval("InputWindow(\"Your name?\", \"proposed\", 1)"), Variant::from_string(""));
  const auto shown = platform::ui::shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].caption, "Tarnix Pro Input");
}

TEST(InputWindowForm, Layout) {
  (void)App();
  TInputWindowForm form;
  EXPECT_EQ(form.size(), QSize(457, 182));
  EXPECT_EQ(form.ediMain->geometry(), QRect(4, 152, 445, 24));
  EXPECT_EQ(form.staMain->geometry(), QRect(8, 8, 309, 137));
  EXPECT_TRUE(form.btnOK->isDefault());
  EXPECT_EQ(form.btnCancel->text(), "&Cancel");
}

}  // namespace
