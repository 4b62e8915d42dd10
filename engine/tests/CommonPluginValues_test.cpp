#include "engine/CommonPluginValues.h"

#include "engine/TarnixException.h"
#include "engine/tests/EngineTestSupport.h"
#include "platform/registry/registry.h"
#include "testsupport/fake_global_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using engine_test::InstalledOptions;
using platform::com::Variant;

class CommonPluginValuesTest : public ::testing::Test {
 protected:
  CommonPluginValuesTest() {
    options->texts["BasePath"] = "C:\\Program Files\\Tarnix Pro\\";
    options->texts["RegistryBasePath"] = "Software\\Velmora Systems\\Tarnix Pro";
    options->texts["BackupDir"] = "C:\\Backup\\";
  }
  engine_test::TestMachine machine;  // a Windows XP machine
  InstalledOptions logfileOptions;
  platform::com::ComPtr<testsupport::FakeGlobalOptions> options =
      platform::com::make_object<testsupport::FakeGlobalOptions>();
};

TEST_F(CommonPluginValuesTest, CreationReadsTheOptionsAndResets) {
  TCommonPluginValues v(options);
  EXPECT_EQ(v.BasePath, "C:\\Program Files\\Tarnix Pro\\");
  EXPECT_EQ(v.RegistryBasePath, "Software\\Velmora Systems\\Tarnix Pro");
  EXPECT_EQ(v.BackupDir, "C:\\Backup\\");
  EXPECT_EQ(v.RunningOS, 6);
  EXPECT_EQ(v.OSVersion.RunningOS(), 6);
  EXPECT_EQ(v.Count, -1);
  EXPECT_FALSE(v.RecordFile.Recording());
  ASSERT_NE(v.Logfile, nullptr);
  for (int i : {1, 5, 6, 512}) {
    EXPECT_TRUE(v.GetUIElement(i).is_empty()) << i;
    EXPECT_TRUE(v.GetUIElementEx(i).is_empty()) << i;
  }
}

TEST_F(CommonPluginValuesTest, IndexOutsideTheElementsFails) {
  TCommonPluginValues v(options);
  const struct {
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {[&] { (void)v.GetUIElement(0); }, "Unable to access UI element \"0\" - index out of bounds"},
      {[&] { v.SetUIElement(513, Variant()); }, "Unable to access UI element \"513\" - index out of bounds"},
      {[&] { (void)v.GetUIElementEx(-1); },
       "Unable to access extended UI element \"-1\" - index out of bounds"},
      {[&] { v.SetUIElementEx(513, Variant()); },
       "Unable to access extended UI element \"513\" - index out of bounds"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.message;
    } catch (const ETarnixException& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_FALSE(v.UIElementsDirty) << "a refused set marks nothing";
}

TEST_F(CommonPluginValuesTest, SetsMarkDirtyAndReadsDoNot) {
  TCommonPluginValues v(options);
  for (int i : {1, 512}) {
    v.ClearDirty();
    (void)v.GetUIElement(i);
    EXPECT_FALSE(v.UIElementsDirty);
    v.SetUIElement(i, Variant::from_i4(i));
    EXPECT_TRUE(v.UIElementsDirty);
    v.ClearDirty();
    v.SetUIElementEx(i, Variant::from_bool(true));
    EXPECT_TRUE(v.UIElementsDirty);
  }
  EXPECT_EQ(v.GetUIElement(512).as_i4(), 512);
  EXPECT_TRUE(v.GetUIElementEx(1).as_bool());
}

TEST_F(CommonPluginValuesTest, StoresCopiesNotReferences) {
  TCommonPluginValues v(options);
  Variant variable = Variant::from_string("before");
  v.SetUIElement(3, Variant::by_ref(&variable));
  variable = Variant::from_string("after");
  EXPECT_FALSE(v.GetUIElement(3).is_byref());
  EXPECT_EQ(v.GetUIElement(3).as_string(), "before");
}

TEST_F(CommonPluginValuesTest, ResetAndClearListElementsEmptyTheirHalves) {
  TCommonPluginValues v(options);
  for (int i : {1, 5, 6, 512}) {
    v.SetUIElement(i, Variant::from_i4(i));
    v.SetUIElementEx(i, Variant::from_i4(-i));
  }
  v.Disabled = v.Error = v.ApplyAllowed = v.RegUserChanged = v.RegMachineChanged = true;
  v.RestartRequired = v.LogoffRequired = v.RegLoadUser = v.RegLoadMachine = true;
  v.PluginMessage = v.ActionText = v.RecordKey = v.RecordValueName = v.RecordData = v.FileName = "x";
  v.RecordKind = 2;
  v.Count = 3;
  v.RecordFile.SetRecording(true);
  options->texts["BackupDir"] = "D:\\Other\\";

  v.Reset();
  EXPECT_TRUE(v.GetUIElement(1).is_empty());
  EXPECT_TRUE(v.GetUIElementEx(5).is_empty());
  EXPECT_EQ(v.GetUIElement(6).as_i4(), 6);
  EXPECT_EQ(v.GetUIElementEx(512).as_i4(), -512);
  EXPECT_FALSE(v.Disabled || v.Error || v.ApplyAllowed || v.RegUserChanged || v.RegMachineChanged ||
               v.UIElementsDirty);
  EXPECT_TRUE(v.RestartRequired && v.LogoffRequired && v.RegLoadUser && v.RegLoadMachine);
  EXPECT_TRUE(v.RecordFile.Recording());
  EXPECT_EQ(v.PluginMessage + v.ActionText + v.RecordKey + v.RecordValueName + v.RecordData + v.FileName, "");
  EXPECT_EQ(v.RecordKind, 0);
  EXPECT_EQ(v.Count, -1);
  EXPECT_EQ(v.BackupDir, "D:\\Other\\") << "read again at every reset";

  v.SetUIElement(1, Variant::from_i4(1));
  v.ClearListElements();
  EXPECT_EQ(v.GetUIElement(1).as_i4(), 1);
  EXPECT_TRUE(v.GetUIElement(6).is_empty());
  EXPECT_TRUE(v.GetUIElementEx(512).is_empty());
}

TEST_F(CommonPluginValuesTest, CreationFailsWhenTheWindowsVersionIsUnknown) {
  std::filesystem::remove(machine.root() / "system.reg");
  platform::reg_reset_cache();
  EXPECT_THROW(TCommonPluginValues v(options), std::runtime_error);
}

TEST_F(CommonPluginValuesTest, FlagSetters) {
  TCommonPluginValues v(options);
  v.SetDisabled();
  v.SetError();
  v.SetRestartRequired();
  v.SetLogoffRequired();
  EXPECT_TRUE(v.Disabled && v.Error && v.RestartRequired && v.LogoffRequired);
}

}  // namespace
