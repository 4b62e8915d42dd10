#include "engine/Wizard.h"
#include "engine/tests/CollectionsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using engine_test::CollectionsTest;
using platform::com::make_object;

using WizardTest = CollectionsTest;

const std::string kWizard =
    "\"FILE\"=\"Velmora Systems Tarnix Wizard 4.0\"\r\n\"NAME\"=\"Speed up\"\r\n\"UIPATH\"=\"\\Tuning\\\"\r\n"
    "\"AUTHOR\"=\"Ann\"\r\n\"COPYRIGHT\"=\"(c) Ann\"\r\n\"VERSION\"=\"1.2\"\r\n\"CONTACTURL\"=\"https://a.example/\"\r\n"
    "\"PLUGIN 1\"=\"a.tnp\"\r\n\"PLUGIN 2\"=\"b.tnp\"\r\n\"PLUGIN 4\"=\"d.tnp\"\r\n"
    "\"WELCOME 1\"=\"Hello\"\r\n\"COMMENT 20\"=\"Last\"\r\n\r\nbody\r\n";

TEST_F(WizardTest, FreshObjectIsInTheResetState) {
  auto w = make_object<TWizard>();
  EXPECT_EQ(w->get_Name(), "No Name");
  EXPECT_EQ(w->get_UIPath(), "No Path");
  EXPECT_EQ(w->get_Version(), "n/a");
  EXPECT_EQ(w->get_Author(), "Nobody");
  EXPECT_EQ(w->get_Copyright(), "No Copyright");
  EXPECT_EQ(w->get_Count(), 0);
  EXPECT_EQ(w->get_FileName(), "");
  EXPECT_EQ(w->get_ContactURL(), "");
}

TEST_F(WizardTest, LoadOfABareNameFindsTheWizardFolderAndKeepsTheName) {
  machine.Write("C:\\Wizards\\speed.tnw", kWizard);
  auto w = make_object<TWizard>();
  w->Load("speed.tnw");
  EXPECT_EQ(w->get_FileName(), "speed.tnw");
  EXPECT_EQ(w->get_Name(), "Speed up");
  EXPECT_EQ(w->get_UIPath(), "\\Tuning\\");
  EXPECT_EQ(w->get_Author(), "Ann");
  EXPECT_EQ(w->get_Copyright(), "(c) Ann");
  EXPECT_EQ(w->get_Version(), "1.2");
  EXPECT_EQ(w->get_ContactURL(), "https://a.example/");
  EXPECT_EQ(w->get_Count(), 2);
  EXPECT_EQ(w->Plugin(2), "b.tnp");
  EXPECT_EQ(w->Plugin(30), "");
  EXPECT_EQ(w->Welcome(1), "Hello");
  EXPECT_EQ(w->Welcome(20), "");
  EXPECT_EQ(w->Comment(20), "Last");
  w->Reset();
  EXPECT_EQ(w->get_Name(), "No Name");
  EXPECT_EQ(w->get_FileName(), "");
}

TEST_F(WizardTest, IndexesOutsideTheirArraysFail) {
  auto w = make_object<TWizard>();
  EXPECT_THROW((void)w->Welcome(21), ERangeError);
  EXPECT_THROW((void)w->Welcome(0), ERangeError);
  EXPECT_THROW((void)w->Comment(21), ERangeError);
  EXPECT_THROW((void)w->Comment(0), ERangeError);
  EXPECT_THROW((void)w->Plugin(31), ERangeError);
  EXPECT_THROW((void)w->Plugin(0), ERangeError);
  // Through the interface the failure is the call's error result.
  std::string out;
  EXPECT_LT(w->raw_Plugin(31, &out), 0);
}

TEST_F(WizardTest, ExecLogsStartAndEndByFileName) {
  machine.Write("C:\\Wizards\\speed.tnw", kWizard);
  {
    auto fresh = make_object<TWizard>();
    platform::com::Variant none;
    fresh->Exec(tnpEngine::wexecUnload, none, none);  // no file: an empty name
    auto w = make_object<TWizard>();
    w->Load("speed.tnw");
    w->Exec(tnpEngine::wexecInit, none, none);
    w->Exec(static_cast<tnpEngine::WizardExecEnum>(3), none, none);  // does nothing
    w->Exec(tnpEngine::wexecUnload, none, none);
  }
  const std::string log = machine.Read("C:\\Logs\\tnp.log");
  const std::size_t banner = log.find("\r\n");
  ASSERT_NE(banner, std::string::npos);
  EXPECT_EQ(log.substr(banner + 2), "WIZARD END..: \r\nWIZARD START..: speed.tnw\r\nWIZARD END..: speed.tnw\r\n");
}

TEST_F(WizardTest, AFailedLoadNamesTheWizard) {
  machine.Write("C:\\Wizards\\bad.tnw", "\"FILE\"=\"Something else\"\r\n");
  auto w = make_object<TWizard>();
  try {
    w->Load("bad.tnw");
    FAIL();
  } catch (const ETarnixException& e) {
    EXPECT_EQ(e.Message(), "File \"bad.tnw\" is not a Tarnix Pro Wizard\r\n\r\n(Wizard Filename: bad.tnw)");
  }
  EXPECT_EQ(w->get_FileName(), "");
}

}  // namespace
