#include "engine/HiveDialogs.h"
#include "engine/LocalUserProfiles.h"
#include "engine/Plugin.h"
#include "platform/registry/regf_create.h"

#include "common/NQTools.h"
#include "engine/tests/EngineTestSupport.h"
#include "testsupport/fake_global_options.h"
#include "platform/system.h"
#include "platform/registry/registry.h"
#include "platform/ui/localizer.h"
#include "platform/ui/script.h"
#include "runtime/TNXFormCtrl.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

namespace {

using engine_test::TestMachine;

constexpr const char* kList = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

class ProfilesTest : public ::testing::Test {
 protected:
  ProfilesTest() {
    platform::RegKey list;
    EXPECT_EQ(platform::reg_create_key(platform::HKEY_LOCAL_MACHINE, kList, platform::kKeyAllAccess, list),
              platform::kErrorSuccess);
    // Start from the machine's own profiles removed, so the rows are the test's.
    std::vector<std::string> names;
    (void)platform::reg_enum_key_names(list, names);
    for (const std::string& n : names) (void)platform::reg_delete_key(list, n);
    platform::ui::set_script({});
    platform::ui::clear_shown();
  }
  ~ProfilesTest() override {
    platform::ui::clear_script();
    platform::reg_reset_cache();
  }
  static void Profile(const std::string& sid, const std::string& folder, std::uint32_t type = platform::kRegExpandSz) {
    platform::RegKey key;
    ASSERT_EQ(platform::reg_create_key(platform::HKEY_LOCAL_MACHINE, std::string(kList) + "\\" + sid,
                                       platform::kKeyAllAccess, key),
              platform::kErrorSuccess);
    ASSERT_EQ(platform::reg_set_value(key, "ProfileImagePath", platform::RegValue::from_string(folder, type)),
              platform::kErrorSuccess);
  }

  TestMachine machine;
};

TEST_F(ProfilesTest, RowsFromTheProfileList) {
  Profile("S-1-5-18", "%SystemRoot%\\system32\\config\\systemprofile");
  Profile("S-1-5-190", "C:\\nine");  // 9 characters
  Profile("S-1-5-2000", "%SystemDrive%\\Documents and Settings\\Anna");
  Profile("S-1-5-21-1-1001", "C:\\Profiles\\Trailing\\", platform::kRegSz);
  auto profiles = platform::com::make_object<TLocalUserProfiles>();
  ASSERT_EQ(profiles->get_Count(), 2);
  EXPECT_EQ(profiles->SID(0), "S-1-5-2000");
  EXPECT_EQ(profiles->Username(0), "Anna");
  EXPECT_EQ(profiles->FileName(0), "C:\\Documents and Settings\\Anna\\NTUser.DAT");
  EXPECT_EQ(profiles->Username(1), "");
  EXPECT_EQ(profiles->FileName(1), "C:\\Profiles\\Trailing\\NTUser.DAT");
  EXPECT_THROW((void)profiles->SID(2), std::exception);
  EXPECT_THROW((void)profiles->Username(-1), std::exception);
}

class DialogTest : public ProfilesTest {
 protected:
  static void SetUpTestSuite() {
    if (!QApplication::instance()) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
      static int argc = 1;
      static char name[] = "tests";
      static char* argv[] = {name, nullptr};
      static QApplication app(argc, argv);
    }
  }
};

TEST_F(DialogTest, UserDialogOffersOtherUsersAndNeedsAFile) {
  const std::string self = NQ_GetUserName();
  ASSERT_FALSE(self.empty());
  std::string lower = self;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Profile("S-1-5-21-0-1000", "C:\\Users\\" + lower);
  Profile("S-1-5-21-0-1001", "C:\\Users\\Anna");
  Profile("S-1-5-21-9-1001", "D:\\Domain\\anna");
  Profile("S-1-5-21-0-1002", "C:\\Users\\Bob");
  TPluginUnitRegLoadForm form;
  EXPECT_EQ(form.windowTitle().toStdString(), "User Registry File Loading");
  auto* formControl = form.findChild<TTNXFormCtrl*>("TNXFormCtrl1");
  ASSERT_NE(formControl, nullptr);
  EXPECT_TRUE(formControl->ShowInTaskbar() && formControl->ReconfigureFont());
  EXPECT_FALSE(formControl->LoadWindowSize());
  QListWidget* users = form.Users();
  ASSERT_EQ(users->count(), 3) << "the current user is not offered";
  EXPECT_EQ(users->item(0)->text().toStdString(), "Anna");
  EXPECT_EQ(users->item(1)->text().toStdString(), "Bob");
  EXPECT_EQ(users->item(2)->text().toStdString(), "anna");

  form.btnOKClick();
  EXPECT_EQ(form.result(), QDialog::Rejected) << "no file chosen: OK keeps the dialog open";
  users->setCurrentRow(2);  // "anna" of the other domain shows the first Anna
  EXPECT_EQ(form.SID(), "S-1-5-21-0-1001");
  EXPECT_EQ(form.Filename(), "C:\\Users\\Anna\\NTUser.DAT");
  form.btnOKClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);

  // Browsing: a file outside every drive is refused; a file of the machine closes with OK.
  machine.Write("C:\\Other\\NTUSER.DAT", "x");
  TPluginUnitRegLoadForm browse;
  platform::ui::set_script({"path /nonexistent-outside/NTUSER.DAT", "path C:\\Other\\NTUSER.DAT"});
  browse.btnBrowseClick();
  EXPECT_EQ(browse.result(), QDialog::Rejected);
  EXPECT_EQ(browse.Filename(), "");
  browse.btnBrowseClick();
  EXPECT_EQ(browse.result(), QDialog::Accepted);
  EXPECT_EQ(browse.Filename(), "C:\\Other\\NTUSER.DAT");
}

TEST_F(DialogTest, MachineDialogNeedsBothFiles) {
  TPluginUnitRegLoadMachineForm form;
  EXPECT_EQ(form.windowTitle().toStdString(), "Computer Registry File Loading");
  EXPECT_EQ(form.SoftwareFile()->text().toStdString(), platform::system_directory() + "\\config\\software");
  EXPECT_EQ(form.SystemFile()->text().toStdString(), platform::system_directory() + "\\config\\system");
  form.SystemFile()->clear();
  form.btnOKClick();
  EXPECT_EQ(form.result(), QDialog::Rejected);
  form.SystemFile()->setText("C:\\x\\system");
  form.btnOKClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);

  // The scripted modal run hands back the two edit boxes.
  platform::ui::set_script({"set ediSoftwareFile C:\\Off\\software", "click btnOK"});
  const auto files = tnpRunMachineHiveDialog();
  ASSERT_TRUE(files.has_value());
  EXPECT_EQ(files->first, "C:\\Off\\software");
  EXPECT_EQ(files->second, platform::system_directory() + "\\config\\system");
  platform::ui::set_script({"cancel"});
  EXPECT_FALSE(tnpRunUserHiveDialog().has_value());
}

TEST_F(DialogTest, DialogsFollowTheLanguageSwitch) {
  auto& localizer = platform::ui::Localizer::instance();
  const std::filesystem::path folder = std::filesystem::path(TNP_SOURCE_DIR) / "engine/install/lang";
  localizer.set_folder(folder.string());
  localizer.init();
  localizer.switch_to("DE");
  {
    TPluginUnitRegLoadMachineForm machine;
    EXPECT_EQ(machine.windowTitle().toStdString(), "Laden von Computer-Registrierungsdateien");
    TPluginUnitRegLoadForm user;
    EXPECT_EQ(user.windowTitle().toStdString(), "Laden einer Benutzer-Registrierungsdatei");
    auto* cancel = user.findChild<QPushButton*>("btnCancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text().toStdString(), "&Abbrechen");
  }
  localizer.switch_to("");
  TPluginUnitRegLoadMachineForm builtin;
  EXPECT_EQ(builtin.windowTitle().toStdString(), "Computer Registry File Loading");
  localizer.reset();
}

// The plugin object's own dialog, answered by the headless script: the chosen user's profile
// hive is loaded under HKEY_LOCAL_MACHINE and unloaded with the object.
TEST_F(DialogTest, PluginLoadsTheUserChosenInItsDialog) {
  engine_test::InstalledOptions options;
  machine.MakeFolder("C:\\Logs");
  options.data->LogfileDir = "C:\\Logs\\";
  auto pluginOptions = platform::com::make_object<testsupport::FakeGlobalOptions>();
  pluginOptions->texts["PluginDir"] = "C:\\Plugins\\";
  pluginOptions->texts["BasePath"] = "C:\\Program Files\\Tarnix Pro\\";
  pluginOptions->texts["RegistryBasePath"] = "Software\\Velmora Systems\\Tarnix Pro";
  pluginOptions->texts["BackupDir"] = "C:\\Backup\\";
  Profile("S-1-5-21-0-1001", "%SystemDrive%\\Profiles\\Anna");
  machine.MakeFolder("C:\\Profiles\\Anna");
  std::string error;
  ASSERT_TRUE(platform::create_empty_regf(machine.Host("C:\\Profiles\\Anna\\NTUser.DAT"), error)) << error;
  platform::ui::set_script({"set lstUsers Anna", "click btnOK"});
  {
    auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
    EXPECT_TRUE(plugin->RegLoadUserStart());
    EXPECT_TRUE(plugin->get_RegLoadUser());
    ASSERT_EQ(platform::reg_mounts().size(), 1u);
  }
  EXPECT_TRUE(platform::reg_mounts().empty());
  platform::ui::set_script({"cancel"});
  auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
  EXPECT_FALSE(plugin->RegLoadUserStart()) << "Cancel loads nothing";
}

}  // namespace
