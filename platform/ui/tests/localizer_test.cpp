#include "platform/ui/localizer.h"
#include "qt_app.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace platform::ui;
namespace fs = std::filesystem;

TEST(LanguageFile, ParsesSectionsEntriesQuotesAndEscapes) {
  const std::string file =
      "; a comment\r\n"
      "[Strings]\r\n"
      "65437 = Datei <%1> nicht gefunden!\r\n"
      "100=\"  Blanks kept  \"\n"
      "101=Zeile 1\\r\\nZeile 2 \\\\ Ende\r"
      "[TForm]\n"
      "grpMain.Caption= Ignored leading blank, trailing too   \n"
      "Empty=\n";
  const LanguageTable t = parse_language_file(file, "tnpTest.DE");
  EXPECT_EQ(t.at("strings").at("65437"), "Datei <%1> nicht gefunden!");
  EXPECT_EQ(t.at("strings").at("100"), "  Blanks kept  ");
  EXPECT_EQ(t.at("strings").at("101"), "Zeile 1\r\nZeile 2 \\ Ende");
  EXPECT_EQ(t.at("tform").at("grpmain.caption"), "Ignored leading blank, trailing too");
  EXPECT_EQ(t.at("tform").at("empty"), "");
  // Windows-1252 files from older installations read as well.
  EXPECT_EQ(parse_language_file("[Strings]\n1=\xDC" "bernehmen\n", "x").at("strings").at("1"), "\xC3\x9C" "bernehmen");
}

TEST(LanguageFile, MalformedLinesNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"[Strings]\nno equals sign\n", "tnpTest.DE, line 2: \"no equals sign\" is no name=text line"},
      {"1=before any section\n", "tnpTest.DE, line 1: an entry before the first section"},
      {"[Strings\n", "tnpTest.DE, line 1: a section name needs"},
      {"[Strings]\n\n1=bad \\q escape\n", "tnpTest.DE, line 3: unknown escape"},
      {"[Strings]\n=no name\n", "tnpTest.DE, line 2: an entry without a name"},
  };
  for (const Case& c : cases) {
    try {
      (void)parse_language_file(c.text, "tnpTest.DE");
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

class LocalizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::qt_app();
    std::string tmpl = (fs::temp_directory_path() / "tnp-lang-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    folder_ = tmpl;
    Localizer::instance().reset();
  }
  void TearDown() override {
    Localizer::instance().reset();
    fs::remove_all(folder_);
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(folder_ / name, std::ios::binary) << text; }
  fs::path folder_;
};

constexpr ResourceString kHello{"tnpTest", 100, "Hello"};
constexpr ResourceString kOther{"tnpOther", 100, "Other module"};

// A form as the suite builds them: object names on the form and its controls.
struct TestForm {
  TestForm() {
    form.setObjectName("TTestForm");
    form.setWindowTitle("Test window");
    ok = new QPushButton("OK", &form);
    ok->setObjectName("btnOK");
    ok->setToolTip("Apply");
    group = new QGroupBox(" Logfile ", &form);
    group->setObjectName("grpMain");
    kinds = new QComboBox(&form);
    kinds->setObjectName("cboKind");
    kinds->addItems({"First", "Second"});
    tabs = new QTabWidget(&form);
    auto* page = new QWidget;
    page->setObjectName("tabLanguage");
    tabs->addTab(page, "Language");
  }
  QWidget form;
  QPushButton* ok;
  QGroupBox* group;
  QComboBox* kinds;
  QTabWidget* tabs;
};

TEST_F(LocalizerTest, SwitchingChangesStringsAndLiveFormsAndBack) {
  write("tnpTest.DE",
        "[Strings]\n100=Hallo\n"
        "[TTestForm]\nCaption=Testfenster\nbtnOK.Caption=Übernehmen\nbtnOK.Hint=Anwenden\n"
        "grpMain.Caption=\" Logdatei \"\ncboKind.Items.1=Zweiter\ntabLanguage.Caption=Sprache\n");
  write("tnpOther.FR", "[Strings]\n100=Autre module\n");
  TestForm before;
  Localizer& l = Localizer::instance();
  l.translate_form(&before.form, "tnpTest");
  l.set_folder(folder_);
  l.init();
  l.switch_to("de");  // file names ignore case, as on Windows

  EXPECT_EQ(load_res_string(kHello), "Hallo");
  EXPECT_EQ(load_res_string(kOther), "Other module");  // no German file for that module
  EXPECT_EQ(before.form.windowTitle().toStdString(), "Testfenster");
  EXPECT_EQ(before.ok->text().toStdString(), "Übernehmen");
  EXPECT_EQ(before.ok->toolTip().toStdString(), "Anwenden");
  EXPECT_EQ(before.group->title().toStdString(), " Logdatei ");
  EXPECT_EQ(before.kinds->itemText(0).toStdString(), "First");
  EXPECT_EQ(before.kinds->itemText(1).toStdString(), "Zweiter");
  EXPECT_EQ(before.tabs->tabText(0).toStdString(), "Sprache");

  TestForm after;  // a form created after the switch comes up translated
  l.translate_form(&after.form, "tnpTest");
  EXPECT_EQ(after.ok->text().toStdString(), "Übernehmen");

  l.switch_to("FR");  // back to the built-in texts where French has none
  EXPECT_EQ(load_res_string(kHello), "Hello");
  EXPECT_EQ(load_res_string(kOther), "Autre module");
  EXPECT_EQ(before.ok->text().toStdString(), "OK");
  EXPECT_EQ(before.group->title().toStdString(), " Logfile ");
  EXPECT_EQ(after.form.windowTitle().toStdString(), "Test window");
  EXPECT_EQ(after.tabs->tabText(0).toStdString(), "Language");
}

TEST_F(LocalizerTest, UnknownCodesKeepTheBuiltInTextsAndUnsafeCodesAreRefused) {
  write("tnpTest.DE", "[Strings]\n100=Hallo\n");
  Localizer& l = Localizer::instance();
  l.set_folder(folder_);
  l.init();
  l.switch_to("XX");
  EXPECT_EQ(load_res_string(kHello), "Hello");
  for (const char* code : {"..\\..\\etc", "DE/../x", "D E", "DE."}) {
    EXPECT_THROW(l.switch_to(code), std::runtime_error) << code;
  }
  EXPECT_THROW(l.set_folder(folder_ / "missing"), std::runtime_error);
}

TEST_F(LocalizerTest, ABrokenFileIsReportedAndTheOtherModulesStillSwitch) {
  write("tnpTest.DE", "[Strings]\n100=Hallo\n");
  write("tnpOther.DE", "[Strings]\n100 Autre\n");
  Localizer& l = Localizer::instance();
  l.set_folder(folder_);
  l.init();
  try {
    l.switch_to("DE");
    ADD_FAILURE() << "the broken file was not reported";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("tnpOther.DE, line 2"), std::string::npos) << e.what();
  }
  EXPECT_EQ(load_res_string(kHello), "Hallo");
  EXPECT_EQ(load_res_string(kOther), "Other module");
  EXPECT_EQ(l.language(), "DE");
}

}  // namespace
