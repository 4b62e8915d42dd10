// The INI, file, folder and text-file functions of nqset and the installation-folder guard.
#include "engine/FileFunctions.h"

#include "engine/tests/InnerPluginTestSupport.h"
#include "platform/file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

namespace {

using engine_test::NqsetTest;
using platform::com::Variant;

std::string Fmt(std::string text, std::initializer_list<std::string> args) {
  for (const std::string& a : args) text.replace(text.find("%s"), 2, a);
  return text;
}

const std::string kFileGuard =
    "The plugin has tried to access a file \"%s\" which is used by Tarnix Pro! This plugin is very dangerous "
    "and should be deleted!";
const std::string kFolderGuard =
    "The plugin has tried to access the folder \"%s\" which is used by Tarnix Pro - This plugin is very "
    "dangerous and should be deleted!";
const std::string kTxtGuard =
    "The plugin has tried to access a file \"%s\" which is used by Tarnix Pro - This plugin is very dangerous "
    "and should be deleted!";
const std::string kIniGuard =
    "The plugin has tried to access the INI file \"%s\" which is used by Tarnix Pro - This plugin is very "
    "dangerous and should be deleted!";

TEST_F(NqsetTest, TheInstallationFolderIsRefusedInEverySpelling) {
  const std::string cfg = "C:\\Program Files\\Tarnix Pro\\cfg\\system.cfg";
  std::filesystem::create_directory_symlink(machine.Host("C:\\Program Files\\Tarnix Pro"), machine.Host("C:\\link"));
  machine.MakeFolder("C:\\data");
  const std::vector<std::string> paths = {
      cfg,
      "c:\\program files\\TARNIX PRO\\CFG\\System.cfg",
      "C:/Program Files/Tarnix Pro/cfg/system.cfg",
      "C:\\Program Files\\..\\Program Files\\Tarnix Pro\\cfg\\system.cfg",
      "C:\\data\\..\\Program Files\\Tarnix Pro\\cfg\\system.cfg",
      "C:\\Program Files\\\\Tarnix Pro\\\\cfg\\system.cfg",
      "C:\\Program Files\\Tarnix Pro\\.\\cfg\\system.cfg",
      "C:\\Program Files\\Tarnix Pro",  // the folder itself
      "C:\\Program Files\\Tarnix Pro.\\cfg\\system.cfg",
      "C:\\link\\cfg\\system.cfg",
      "C:\\link",
  };
  values->RecordFile.SetRecording(true);
  for (const std::string& p : paths) {
    EXPECT_EQ(Apply("FileDelete " + Q(p)), Fmt(kFileGuard, {p})) << p;
    EXPECT_EQ(Apply("FileCopy \"C:\\windows\\win.ini\", " + Q(p)), Fmt(kFileGuard, {p})) << p;
    EXPECT_EQ(Apply("FileCopy " + Q(p) + ", \"C:\\data\\stolen.cfg\""), Fmt(kFileGuard, {p})) << p;
    EXPECT_EQ(Apply("FileRename " + Q(p) + ", \"C:\\data\\x\""), Fmt(kFileGuard, {p})) << p;
    EXPECT_EQ(Apply("FileSetAttribute " + Q(p) + ", \"R+\""), Fmt(kFileGuard, {p})) << p;
    EXPECT_EQ(Apply("FileBackup " + Q(p)), Fmt(kFileGuard, {p})) << p;
    EXPECT_EQ(Init("x = FolderExists(" + Q(p) + ")"), Fmt(kFolderGuard, {p})) << p;
    EXPECT_EQ(Init("x = FolderEnum(" + Q(p) + ")"), Fmt(kFolderGuard, {p})) << p;
    EXPECT_EQ(Apply("FolderCreate " + Q(p + "\\new")), Fmt(kFolderGuard, {p + "\\new"})) << p;
    EXPECT_EQ(Apply("FolderDelete " + Q(p)), Fmt(kFolderGuard, {p})) << p;
    EXPECT_EQ(Init("x = TxtOpen(" + Q(p) + ")"), Fmt(kTxtGuard, {p})) << p;
    EXPECT_EQ(Init("x = IniReadValue(" + Q(p) + ", \"S\", \"K\")"), Fmt(kIniGuard, {p})) << p;
    EXPECT_EQ(Apply("IniWriteValue " + Q(p) + ", \"S\", \"K\", \"v\""), Fmt(kIniGuard, {p})) << p;
    EXPECT_EQ(Init("x = FileEnum(" + Q(p + "\\*.*") + ")"), Fmt(kFileGuard, {p + "\\*.*"})) << p;
  }
  EXPECT_EQ(machine.Read(cfg), "Check=1\r\n");
  EXPECT_FALSE(machine.Exists("C:\\data\\stolen.cfg"));
  EXPECT_FALSE(machine.Exists("C:\\Backup\\system.cfg.001.qzb"));
  // Saving the open text file under a name inside the folder is refused too.
  ASSERT_EQ(Init("x = TxtOpen(\"C:\\data\\t.txt\")"), "");
  EXPECT_EQ(Apply("TxtSaveAs " + Q(cfg)), Fmt(kTxtGuard, {cfg}));
  EXPECT_EQ(machine.Read(cfg), "Check=1\r\n");

  // What the guard leaves alone: the existence test, the folder above and a neighbour.
  EXPECT_TRUE(Eval("FileExists(" + Q(cfg) + ")").as_bool());
  EXPECT_TRUE(Eval("FolderExists(\"C:\\Program Files\")").as_bool());
  machine.MakeFolder("C:\\Program Files\\Tarnix Professional");
  EXPECT_TRUE(Eval("FolderExists(\"C:\\Program Files\\Tarnix Professional\")").as_bool());
  // An empty base folder protects nothing.
  EXPECT_FALSE(tnpPathInsideFolder(cfg, ""));
}

TEST_F(NqsetTest, CopyRenameDelete) {
  machine.Write("C:\\data\\a.txt", "A");
  machine.Write("C:\\data\\b.txt", "B");
  machine.MakeFolder("C:\\data\\dir");
  struct Case {
    std::string call, error;
  };
  const std::string empty = "At least one parameter that should contain a FILENAME is empty - the parameter is required";
  const std::vector<Case> cases = {
      {"FileCopy \"C:\\data\\a.txt\", \"C:\\data\\c.txt\"", ""},
      {"FileCopy \"C:\\data\\a.txt\", \"C:\\data\\b.txt\"",
       "Unable to copy the file \"C:\\data\\a.txt\" to \"C:\\data\\b.txt\" - maybe a file with this name already exist"},
      {"FileCopy \"C:\\data\\none.txt\", \"C:\\data\\d.txt\"",
       "Unable to copy the file \"C:\\data\\none.txt\" to \"C:\\data\\d.txt\" - maybe a file with this name already "
       "exist"},
      {"FileCopy \"\", \"C:\\data\\d.txt\"", empty},
      {"FileCopy \"C:\\data\\a.txt\", \"\"", empty},
      {"FileRename \"C:\\data\\c.txt\", \"C:\\data\\dir\\moved.txt\"", ""},
      {"FileRename \"C:\\data\\a.txt\", \"C:\\data\\b.txt\"",
       "Unable to rename file \"C:\\data\\a.txt\" to \"C:\\data\\b.txt\""},
      {"FileRename \"\", \"C:\\data\\x.txt\"", empty},
      {"FileDelete \"C:\\data\\b.txt\"", ""},
      {"FileDelete \"C:\\data\\b.txt\"",
       "Unable to delete file \"C:\\data\\b.txt\" - maybe this file does not exist or it is write protected"},
      {"FileDelete \"C:\\data\\dir\"",
       "Unable to delete file \"C:\\data\\dir\" - maybe this file does not exist or it is write protected"},
      {"FileDelete \"\"", empty},
  };
  for (const Case& c : cases) EXPECT_EQ(Apply(c.call), c.error) << c.call;
  EXPECT_EQ(machine.Read("C:\\data\\dir\\moved.txt"), "A");
  EXPECT_EQ(machine.Read("C:\\data\\a.txt"), "A");
  EXPECT_FALSE(machine.Exists("C:\\data\\b.txt"));
  EXPECT_FALSE(machine.Exists("C:\\data\\c.txt"));
  // A read-only file is write protected.
  ASSERT_EQ(Apply("FileSetAttribute \"C:\\data\\a.txt\", \"r+\""), "");
  EXPECT_NE(Apply("FileDelete \"C:\\data\\a.txt\""), "");
  EXPECT_TRUE(Eval("FileExists(\"C:\\data\\a.txt\")").as_bool());
  EXPECT_TRUE(Eval("FileExists(\"C:\\data\\dir\")").as_bool()) << "a folder counts";
  EXPECT_EQ(Init("x = FileExists(\"\")"), empty);
}

TEST_F(NqsetTest, SetAttribute) {
  machine.Write("C:\\data\\a.txt", "A");
  struct Case {
    std::string attribute, error;
    std::uint32_t expected;  // read-only, hidden, system, archive after the call
  };
  const std::string bad = "The value \"%s\" as attribute can not be understod; must be in the form \"A+\" or \"A-\"";
  const std::vector<Case> cases = {
      {"h+", "", platform::kAttrArchive | platform::kAttrHidden},
      {"S+", "", platform::kAttrArchive | platform::kAttrHidden | platform::kAttrSystem},
      {"a-", "", platform::kAttrHidden | platform::kAttrSystem},
      {"H-", "", platform::kAttrSystem},
      {"s-", "", 0},
      {"R+", "", platform::kAttrReadOnly},
      {"R-", "", 0},
      {"H", Fmt(bad, {"H"}), 0},
      {"H*", Fmt(bad, {"H*"}), 0},
      {"HR+", Fmt(bad, {"HR+"}), 0},
      {"X+", Fmt(bad, {"X+"}), 0},
      {"", Fmt(bad, {""}), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Apply("FileSetAttribute \"C:\\data\\a.txt\", " + Q(c.attribute)), c.error) << c.attribute;
    const auto attributes = platform::get_attributes("C:\\data\\a.txt");
    ASSERT_TRUE(attributes);
    EXPECT_EQ(*attributes & 0x27u, c.expected) << c.attribute;
  }
  // A missing file is an error, not a success.
  EXPECT_NE(Apply("FileSetAttribute \"C:\\data\\missing.txt\", \"H+\""), "");
}

TEST_F(NqsetTest, Backups) {
  machine.Write("C:\\windows\\win.ini", "[x]\r\n");
  ASSERT_EQ(Apply("FileBackup \"C:\\windows\\win.ini\"\nFileBackup \"C:\\windows\\WIN.INI\""), "");
  EXPECT_EQ(machine.Read("C:\\Backup\\win.ini.001.qzb"), "[x]\r\n");
  EXPECT_EQ(machine.Read("C:\\Backup\\WIN.INI.002.qzb"), "[x]\r\n");
  // A missing file leaves an empty backup.
  ASSERT_EQ(Apply("FileBackup \"C:\\data\\none.txt\""), "");
  EXPECT_EQ(machine.Read("C:\\Backup\\none.txt.001.qzb"), "");
  EXPECT_EQ(Apply("FileBackup \"\""),
            "At least one parameter that should contain a FILENAME is empty - the parameter is required");

  // A backup folder that does not exist is an error.
  values->BackupDir = "C:\\NoBackup\\";
  EXPECT_EQ(Apply("FileBackup \"C:\\windows\\win.ini\""),
            "Unable to backup the file \"C:\\windows\\win.ini\" to \"C:\\NoBackup\\win.ini.001.qzb\" - maybe the file "
            "does not exist so it can not be backup");
  EXPECT_EQ(Apply("FileBackup \"C:\\data\\none.txt\""),
            "Unable to backup the file \"C:\\data\\none.txt\" to \"C:\\NoBackup\\none.txt.001.qzb\" - maybe the file "
            "does not exist so it can not be backup");
}

TEST_F(NqsetTest, AFullBackupSetFailsBeforeTheQuestion) {
  machine.Write("C:\\data\\f.txt", "F");
  for (int n = 1; n <= 999; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "C:\\Backup\\f.txt.%03d.qzb", n);
    if (n == 500) machine.MakeFolder(name);  // a folder of that name takes the number too
    else machine.Write(name, "");
  }
  pluginOptions->flags["SafeMode"] = true;
  platform::ui::set_script({"yes"});
  const std::string full =
      "Unable to generate a free backup file name with ID for \"C:\\data\\f.txt\"; all IDs until 999 are already "
      "in use. Please empty your backup folder";
  EXPECT_EQ(Apply("FileBackup \"C:\\data\\f.txt\""), full);
  EXPECT_TRUE(platform::ui::shown().empty());
  // Without a description the change itself fails with the same text.
  pluginOptions->flags["SafeMode"] = false;
  EXPECT_EQ(Apply("FileBackup \"C:\\data\\f.txt\""), full);
  std::filesystem::remove(machine.Host("C:\\Backup\\f.txt.777.qzb"));
  ASSERT_EQ(Apply("FileBackup \"C:\\data\\f.txt\""), "");
  EXPECT_EQ(machine.Read("C:\\Backup\\f.txt.777.qzb"), "F");
}

TEST_F(NqsetTest, FoldersAndEnumerations) {
  machine.Write("C:\\data\\a.txt", "");
  machine.Write("C:\\data\\b.log", "");
  machine.Write("C:\\data\\c.txt", "");
  machine.MakeFolder("C:\\data\\sub1.txt");
  machine.MakeFolder("C:\\data\\sub2");
  EXPECT_EQ(Eval("FileEnum(\"C:\\data\\*.txt\")"), Variant::from_i4(2));
  EXPECT_EQ(EvalText("FileEnumElement(1) & \"|\" & FileEnumElement(2)"), "C:\\data\\a.txt|C:\\data\\c.txt");
  EXPECT_EQ(Eval("FileEnum(\"C:\\data\\\\*.log\")"), Variant::from_i4(1));
  EXPECT_EQ(EvalText("FileEnumElement(1)"), "C:\\data\\b.log");
  EXPECT_EQ(Init("x = FileEnumElement(2)"), "List index out of bounds (2)");
  EXPECT_EQ(Eval("FileEnum(\"C:\\data\\*.none\")"), Variant::from_i4(0));

  EXPECT_EQ(Eval("FolderEnum(\"C:\\data\")"), Variant::from_i4(2));
  EXPECT_EQ(EvalText("FolderEnumElement(1) & \"|\" & FolderEnumElement(2)"), "C:\\data\\sub1.txt\\|C:\\data\\sub2\\");
  for (int i = 1; i <= Eval("FolderEnum(\"C:\\\")").as_i4(); ++i) {
    const std::string entry = EvalText("FolderEnumElement(" + std::to_string(i) + ")");
    EXPECT_NE(entry, "C:\\.\\");
    EXPECT_NE(entry, "C:\\..\\");
  }
  EXPECT_EQ(Init("x = FolderEnumElement(0)"), "List index out of bounds (0)");

  const std::string noFolder = "No directory specified (the parameter is empty) - unable to execute the command";
  EXPECT_EQ(Init("x = FolderExists(\"\")"), noFolder);
  EXPECT_EQ(Apply("x = FolderCreate(\"\")"), noFolder);
  ASSERT_EQ(Apply("x = FolderCreate(\"C:\\data\\new\\deep\")"), "");
  EXPECT_TRUE(Eval("FolderExists(\"C:\\data\\new\\deep\")").as_bool());
  ASSERT_EQ(Apply("If FolderCreate(\"C:\\data\\new\\deep\") <> True Then Err.Raise 5"), "") << "an existing folder";
  EXPECT_EQ(Apply("FolderCreate \"C:\\data\\a.txt\""),
            "Unable to create the directory \"C:\\data\\a.txt\" - maybe a directory or a file with this name already "
            "exists");
  EXPECT_EQ(Apply("FolderDelete \"C:\\data\\new\""),
            "Unable to delete the directory \"C:\\data\\new\" - maybe this directory does not exists or it is not "
            "empty");
  ASSERT_EQ(Apply("FolderDelete \"C:\\data\\new\\deep\"\nFolderDelete \"C:\\data\\new\""), "");
  EXPECT_FALSE(Eval("FolderExists(\"C:\\data\\new\")").as_bool());
}

TEST_F(NqsetTest, IniReadAndWriteKeepEveryOtherByte) {
  // A Windows-1252 file with a comment, a blank line and no final line break.
  const std::string original = "; Einstellungen f\xFCr Tarnix\r\n[Main]\r\nName = Alt\r\nEmpty=\r\n\r\n[Other]\r\nX=1";
  machine.Write("C:\\data\\a.ini", original);
  struct Read {
    std::string section, key;
    Variant expected;
  };
  const std::vector<Read> reads = {
      {"Main", "Name", Variant::from_string("Alt")},
      {"main", "NAME", Variant::from_string("Alt")},
      {"Main", "Empty", Variant::from_string("")},
      {"Main", "Missing", Variant()},
      {"Nowhere", "Name", Variant()},
      {"Other", "X", Variant::from_string("1")},
  };
  for (const Read& r : reads)
    EXPECT_EQ(Eval("IniReadValue(\"C:\\data\\a.ini\", " + Q(r.section) + ", " + Q(r.key) + ")"), r.expected)
        << r.section << "/" << r.key;

  struct Write {
    std::string section, key, value, bytes;
  };
  const std::vector<Write> writes = {
      {"Main", "Name", "Neu",
       "; Einstellungen f\xFCr Tarnix\r\n[Main]\r\nName=Neu\r\nEmpty=\r\n\r\n[Other]\r\nX=1"},
      {"OTHER", "x", "2", "; Einstellungen f\xFCr Tarnix\r\n[Main]\r\nName=Neu\r\nEmpty=\r\n\r\n[Other]\r\nX=2"},
      {"Main", "Umlaut", "\xC3\xA4", ""},
  };
  for (const Write& w : writes) {
    ASSERT_EQ(Apply("IniWriteValue \"C:\\data\\a.ini\", " + Q(w.section) + ", " + Q(w.key) + ", " + Q(w.value)), "")
        << w.key;
    if (!w.bytes.empty()) {
      EXPECT_EQ(machine.Read("C:\\data\\a.ini"), w.bytes) << w.key;
    }
  }
  EXPECT_NE(machine.Read("C:\\data\\a.ini").find("Umlaut=\xE4"), std::string::npos) << "stays Windows-1252";
  EXPECT_EQ(EvalText("IniReadValue(\"C:\\data\\a.ini\", \"Main\", \"Umlaut\")"), "\xC3\xA4");

  // A name without a folder lives in the Windows folder; a missing file is created.
  ASSERT_EQ(Apply("IniWriteValue \"tnptest.ini\", \"S\", \"K\", 5"), "");
  EXPECT_EQ(machine.Read("C:\\windows\\tnptest.ini"), "[S]\r\nK=5\r\n");
  // The read sentinel itself counts as missing.
  ASSERT_EQ(Apply("IniWriteValue \"tnptest.ini\", \"S\", \"Sentinel\", " + Q(kIniReadSentinel)), "");
  EXPECT_TRUE(Eval("IsEmpty(IniReadValue(\"tnptest.ini\", \"S\", \"Sentinel\"))").as_bool());
  EXPECT_EQ(Init("x = IniReadValue(\"\", \"S\", \"K\")"), "An empty value as INI-filename is not valid");
  EXPECT_EQ(Apply("IniWriteValue \"\", \"S\", \"K\", 1"), "An empty value as INI-filename is not valid");
  EXPECT_EQ(Apply("IniWriteValue \"C:\\data\\a.ini\", \"S\", \"K\" & vbCrLf & \"Z\", 1"),
            "Unable to write to C:\\data\\a.ini");
}

TEST_F(NqsetTest, TextFileOpenEditSave) {
  const std::string noFile = "Unable to execute the requested command as no file is currently opened";
  EXPECT_EQ(Init("x = TxtGetLineCount()"), noFile);
  EXPECT_EQ(Init("x = TxtGetLine(1)"), noFile);
  EXPECT_EQ(Init("x = TxtFindLine(\"a\", True)"), noFile);
  EXPECT_EQ(Apply("TxtSave"), noFile);
  EXPECT_EQ(Apply("TxtSetLine 0, \"x\""), noFile);

  // Line breaks of every kind; a NUL ends the text.
  static const char kText[] = "  first  \r\nxABCx\nthird\r\tfourth\t\r\n\0ignored";
  machine.Write("C:\\data\\t.txt", std::string(kText, sizeof kText - 1));
  EXPECT_EQ(Eval("TxtOpen(\"C:\\data\\t.txt\")"), Variant::from_i4(4));
  EXPECT_EQ(EvalText("TxtGetLine(1)"), "first");
  EXPECT_EQ(EvalText("TxtGetLine(4)"), "fourth");
  EXPECT_EQ(Init("x = TxtGetLine(0)"), "List index out of bounds (0)");
  EXPECT_EQ(Init("x = TxtGetLine(5)"), "List index out of bounds (5)");
  EXPECT_EQ(Eval("TxtFindLine(\"abc\", False)"), Variant::from_i4(2));
  EXPECT_EQ(Eval("TxtFindLine(\"abc\", True)"), Variant::from_i4(0));
  EXPECT_EQ(Eval("TxtFindLine(\"\", False)"), Variant::from_i4(0));
  EXPECT_EQ(Eval("TxtFindLine(\"THIRD\", False)"), Variant::from_i4(3));

  ASSERT_EQ(Apply("TxtSetLine 3, \"new\" & vbTab & \"three\" & vbCrLf\n"
                  "TxtSetLine 0, \"appended\"\n"
                  "TxtInsertLine 1, \"zero\"\n"
                  "TxtDeleteLine 3\n"
                  "TxtInsertLine 6, \"last\""), "");
  EXPECT_EQ(Apply("TxtInsertLine 8, \"x\""), "List index out of bounds (8)");
  EXPECT_EQ(Apply("TxtDeleteLine 0"), "List index out of bounds (0)");
  EXPECT_EQ(machine.Read("C:\\data\\t.txt").substr(0, 9), "  first  ") << "only memory changed";
  ASSERT_EQ(Apply("TxtSaveAs \"C:\\data\\copy.txt\""), "");
  EXPECT_EQ(machine.Read("C:\\data\\copy.txt"), "zero\r\n  first  \r\nnewthree\r\n\tfourth\t\r\nappended\r\nlast\r\n");
  ASSERT_EQ(Apply("TxtSave"), "") << "the open name stays the first file";
  EXPECT_EQ(machine.Read("C:\\data\\t.txt"), machine.Read("C:\\data\\copy.txt"));

  // Replacing and deleting describe the current line, so they fail before any question.
  pluginOptions->flags["SafeMode"] = true;
  EXPECT_EQ(Apply("TxtSetLine 9, \"x\""), "List index out of bounds (9)");
  EXPECT_TRUE(platform::ui::shown().empty());
  platform::ui::set_script({"no"});
  EXPECT_EQ(Apply("TxtSetLine 2, \"y\""),
            "User has disallowed the action (Replace the line \"first\" in the file \"C:\\data\\t.txt\" with \"y\")");
  pluginOptions->flags["SafeMode"] = false;

  // A missing file opens empty and saves as a single line break.
  EXPECT_EQ(Eval("TxtOpen(\"C:\\data\\new.txt\")"), Variant::from_i4(0));
  EXPECT_EQ(Eval("TxtGetLineCount()"), Variant::from_i4(0));
  ASSERT_EQ(Apply("TxtSave"), "");
  EXPECT_EQ(machine.Read("C:\\data\\new.txt"), "\r\n");
  EXPECT_EQ(Eval("TxtClose()"), Variant::from_bool(true));
  EXPECT_EQ(Init("x = TxtGetLineCount()"), noFile);
  EXPECT_EQ(Eval("TxtOpen(\"\")"), Variant::from_i4(0));
  EXPECT_EQ(Init("x = TxtGetLineCount()"), noFile) << "an empty name opens nothing";
}

TEST_F(NqsetTest, AFailedTextSaveLeavesTheOldTextWhole) {
  std::string old;
  for (int i = 0; i < 100; ++i) old += "old line " + std::to_string(i) + "\r\n";
  machine.Write("C:\\data\\big.txt", old);
  ASSERT_EQ(Eval("TxtOpen(\"C:\\data\\big.txt\")"), Variant::from_i4(100));
  ASSERT_EQ(Apply("For i = 1 To 1000\nTxtSetLine 0, \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"\nNext"), "");
  // A full disk: no file of this process may grow past 4 KB while it saves.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string error = Apply("TxtSave");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_NE(error, "");
  EXPECT_EQ(machine.Read("C:\\data\\big.txt"), old);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(machine.Host("C:\\data"))) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"big.txt"}) << "no temporary file stays behind";
  // With room again the same save goes through.
  ASSERT_EQ(Apply("TxtSave"), "");
  EXPECT_EQ(machine.Read("C:\\data\\big.txt").size(), old.size() + 1000 * 32);
}

TEST_F(NqsetTest, TextFilesKeepTheirEncoding) {
  machine.Write("C:\\data\\w.txt", "caf\xE9\r\nzwei\r\n");
  ASSERT_EQ(Eval("TxtOpen(\"C:\\data\\w.txt\")"), Variant::from_i4(2));
  EXPECT_EQ(EvalText("TxtGetLine(1)"), "caf\xC3\xA9");
  ASSERT_EQ(Apply("TxtSetLine 2, \"drei\"\nTxtSave"), "");
  EXPECT_EQ(machine.Read("C:\\data\\w.txt"), "caf\xE9\r\ndrei\r\n");
  // A character Windows-1252 has no code for: the file becomes UTF-8 rather than losing it.
  ASSERT_EQ(Apply("TxtSetLine 2, \"\xE2\x82\xAC \xCE\xA9\"\nTxtSave"), "");
  EXPECT_EQ(machine.Read("C:\\data\\w.txt"), "caf\xC3\xA9\r\n\xE2\x82\xAC \xCE\xA9\r\n");

  // A file that cannot be written is an error, not a success.
  ASSERT_EQ(Apply("FileSetAttribute \"C:\\data\\w.txt\", \"R+\""), "");
  EXPECT_EQ(Apply("TxtSave"), "Unable to save the file \"C:\\data\\w.txt\" - maybe it is locked by another process");
}

}  // namespace
