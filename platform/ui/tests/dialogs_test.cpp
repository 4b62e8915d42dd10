#include "platform/tests/test_machine.h"
#include "platform/file.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/localizer.h"
#include "platform/ui/script.h"
#include "qt_app.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace platform::ui;

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::qt_app();
    clear_shown();
  }
  void TearDown() override { clear_script(); }
  platform::testing::TempMachine machine_;
};

TEST_F(DialogsTest, PickedHostPathsComeBackAsWindowsPaths) {
  const std::string inside = (machine_.c() / "data" / "Plugin one.tnp").string();
  const std::string outside = (machine_.outside() / "x.tnp").string();
  set_script({"path " + inside, "path " + outside, "path c:\\windows\\.\\win.ini", "cancel", "yes"});
  const FileDialogRequest request{nullptr, "Open plugin", "Plugins (*.tnp)|*.tnp", 1, "C:\\", "", "tnp"};
  EXPECT_EQ(open_file_dialog(request), "C:\\data\\Plugin one.tnp");
  EXPECT_EQ(save_file_dialog(request), std::nullopt);  // outside every drive: refused
  EXPECT_EQ(open_file_dialog(request), "C:\\windows\\win.ini");
  EXPECT_EQ(folder_dialog({nullptr, "Folder", "C:\\"}), std::nullopt);
  EXPECT_EQ(folder_dialog({nullptr, "Folder", "C:\\"}), std::nullopt);  // "yes" is no path entry

  const std::vector<ShownItem> log = shown();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0].kind, "open-file");
  EXPECT_EQ(log[0].caption, "Open plugin");
  EXPECT_EQ(log[1].kind, "save-file");
  EXPECT_EQ(log[2].kind, "box error ok");  // the refusal
  EXPECT_NE(log[2].text.find(outside), std::string::npos);
  EXPECT_EQ(log[4].kind, "folder");
  EXPECT_EQ(log[4].answer, "cancel");
  EXPECT_NE(log[5].answer.find("script error"), std::string::npos);
}

TEST_F(DialogsTest, FiltersTakeQtForm) {
  struct Case {
    const char* suite;
    const char* qt;
  } cases[] = {
      {"Plugin files (*.tnp)|*.tnp|All files (*.*)|*.*", "Plugin files (*.tnp);;All files (*.*)"},
      {"Hives|*.dat;*.hiv", "Hives (*.dat *.hiv)"},
      {"", ""},
      {"Dangling description", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(qt_filter(c.suite), c.qt) << c.suite;
}

// A window like the suite's hive dialogs: a file label filled by a browse button, an option, OK.
class PickDialog : public QDialog {
 public:
  PickDialog() {
    setObjectName("TPickForm");
    setWindowTitle("Pick a file");
    auto* layout = new QVBoxLayout(this);
    file_ = new QLabel(this);
    file_->setObjectName("staFilename");
    option_ = new QCheckBox("Warn me", this);
    option_->setObjectName("chkWarn");
    auto* browse = new QPushButton("...", this);
    browse->setObjectName("btnBrowse");
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOK");
    for (QWidget* w : {static_cast<QWidget*>(file_), static_cast<QWidget*>(option_), static_cast<QWidget*>(browse),
                       static_cast<QWidget*>(ok)})
      layout->addWidget(w);
    QObject::connect(browse, &QPushButton::clicked, this, [this] {
      if (auto f = open_file_dialog({this, "Hive file", "", 1, "", "", ""})) file_->setText(QString::fromStdString(*f));
    });
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  }
  // Refuses OK until a file was chosen, as the suite's dialogs do.
  void accept() override {
    if (!file_->text().isEmpty()) QDialog::accept();
  }
  QLabel* file_;
  QCheckBox* option_;
};

TEST_F(DialogsTest, ModalWindowsAreDrivenByTheScript) {
  const std::string hive = (machine_.c() / "hives" / "NTUSER.DAT").string();
  set_script({"accept", "set chkWarn 1", "click btnBrowse", "path " + hive, "click btnOK"});
  PickDialog dialog;
  EXPECT_EQ(run_modal(dialog), QDialog::Accepted);
  EXPECT_EQ(dialog.file_->text().toStdString(), "C:\\hives\\NTUSER.DAT");
  EXPECT_TRUE(dialog.option_->isChecked());
  EXPECT_FALSE(dialog.isVisible());

  const std::vector<ShownItem> log = shown();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, "open-file");  // the nested dialog, answered inside the click
  EXPECT_EQ(log[1].kind, "modal TPickForm");
  EXPECT_EQ(log[1].caption, "Pick a file");
  EXPECT_EQ(log[1].answer, "accept; set chkWarn 1; click btnBrowse; click btnOK");
}

TEST_F(DialogsTest, ModalWindowsAreRejectedWhenTheScriptEndsOrErrs) {
  set_script({"set chkWarn 1"});
  PickDialog first;
  EXPECT_EQ(run_modal(first), QDialog::Rejected);
  EXPECT_EQ(shown().back().answer, "set chkWarn 1; reject (default)");

  set_script({"set ediMissing x", "accept"});
  PickDialog second;
  EXPECT_EQ(run_modal(second), QDialog::Rejected);
  EXPECT_NE(shown().back().answer.find("script error: no control \"ediMissing\""), std::string::npos);
}

}  // namespace

namespace {

// The machine's own file dialog: only its drives, Windows paths, the Windows wildcard rules for
// the filters, hidden files where asked, and choices checked before the dialog accepts them.
TEST_F(DialogsTest, MachineFileDialogStaysInsideTheMachine) {
  const auto config = machine_.c() / "windows" / "system32" / "config";
  platform::testing::TempMachine::write(config / "SOFTWARE", "regf");
  platform::testing::TempMachine::write(config / "SYSTEM", "regf");
  platform::testing::TempMachine::write(config / "notes.txt", "x");
  platform::testing::TempMachine::write(config / "secret.dat", "x");
  ASSERT_TRUE(platform::set_attributes("C:\\windows\\system32\\config\\secret.dat", platform::kAttrHidden));

  FileDialogRequest request;
  request.filter = "*.*|*.*";
  request.initial_dir = "C:\\windows\\system32\\config\\software";  // a file: its folder, its name
  MachineFileDialog open(request, FileDialogMode::Open);
  EXPECT_EQ(open.Drives(), std::vector<std::string>{"C:"});
  EXPECT_EQ(open.Folder(), "C:\\windows\\system32\\config\\");
  EXPECT_EQ(open.Entries(), (std::vector<std::string>{"notes.txt", "SOFTWARE", "SYSTEM"}))
      << "*.* is every file, names without a dot too; hidden files only where asked";
  request.show_hidden = true;
  MachineFileDialog hidden(request, FileDialogMode::Open);
  EXPECT_EQ(hidden.Entries(), (std::vector<std::string>{"notes.txt", "secret.dat", "SOFTWARE", "SYSTEM"}));
  EXPECT_TRUE(open.Confirm("system"));
  EXPECT_EQ(open.Choice(), "C:\\windows\\system32\\config\\SYSTEM");

  // A missing file, a host path, a folder outside the machine: refused, the dialog stays.
  set_script({});
  MachineFileDialog again(request, FileDialogMode::Open);
  EXPECT_FALSE(again.Confirm("missing"));
  EXPECT_FALSE(again.Confirm((machine_.outside() / "x").string()));
  EXPECT_FALSE(again.SetFolder(machine_.outside().string()));
  EXPECT_EQ(again.Folder(), "C:\\windows\\system32\\config\\");
  EXPECT_FALSE(again.Choice().has_value());
  EXPECT_TRUE(again.Confirm("..") == false && again.Folder() == "C:\\windows\\system32\\");

  // Without a folder: the Windows current folder (C:\ here); a typed mask lists by that mask.
  FileDialogRequest plain;
  plain.filter = "Text File (*.txt)|*.TXT|All Files (*.*)|*.*";
  plain.default_ext = "TXT";
  plain.overwrite_prompt = true;
  MachineFileDialog save(plain, FileDialogMode::Save);
  EXPECT_EQ(save.Folder(), "C:\\");
  ASSERT_TRUE(save.SetFolder("c:\\WINDOWS\\system32\\CONFIG"));
  EXPECT_EQ(save.Entries(), std::vector<std::string>{"notes.txt"});
  EXPECT_FALSE(save.Confirm("S*"));
  EXPECT_EQ(save.Entries(), (std::vector<std::string>{"SOFTWARE", "SYSTEM"}));
  set_script({"no", "yes"});
  EXPECT_FALSE(save.Confirm("notes")) << "No keeps the file";
  EXPECT_TRUE(save.Confirm("notes"));
  EXPECT_EQ(save.Choice(), "C:\\windows\\system32\\config\\notes.txt") << "the name as the disk spells it";
  ASSERT_EQ(shown().back().kind, "box warning yes-no");

  FileDialogRequest deep;
  deep.caption = "Folder";
  deep.initial_dir = "C:\\windows\\system32\\config\\missing\\deeper";
  MachineFileDialog folder(deep, FileDialogMode::Folder);
  EXPECT_EQ(folder.Folder(), "C:\\windows\\system32\\config\\") << "the nearest folder that exists";
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{});
  EXPECT_TRUE(folder.Confirm(""));
  EXPECT_EQ(folder.Choice(), "C:\\windows\\system32\\config");
}

// Qt's own texts (buttons of the boxes and dialogs) follow the interface language.
TEST_F(DialogsTest, QtTranslationsFollowTheLanguage) {
  const auto lang = machine_.c() / "lang";
  std::filesystem::create_directories(lang);
  auto& localizer = Localizer::instance();
  localizer.set_folder(lang);
  localizer.init();
  localizer.switch_to("DE");
  const bool installed = apply_qt_translations();
  if (!installed) {
    localizer.reset();
    GTEST_SKIP() << "Qt's German translations are not installed (qt6-translations-l10n)";
  }
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Files of type:").toStdString(), "Dateien des Typs:");
  localizer.switch_to("");
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Files of type:").toStdString(), "Files of type:");
  localizer.reset();
}

}  // namespace
