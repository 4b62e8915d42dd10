// Link texts, the item-description view, the hyperlink label, the OS-version boxes, the logo
// picture and the hand cursors.
#include "testsupport/temp_machine.h"
#include "platform/ui/tests/qt_app.h"
#include "runtime/AMTrBmp.h"
#include "runtime/TNXCursors.h"
#include "runtime/TNXItemDescription.h"
#include "runtime/TNXOSVersionCtrl.h"
#include "runtime/TNXURLFunctions.h"
#include "runtime/TNXUrlLabel.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

TEST(ExecuteURL, NormalisingTable) {
  struct Case { const char* text; const char* url; };
  const Case cases[] = {
      {"www.example.com.", "http://www.example.com"},
      {"FTP.Example.COM", "ftp://FTP.Example.COM"},
      {"user@example.com,", "mailto:user@example.com"},
      {"HTTP://Example.com/A", "HTTP://Example.com/A"},
      {"mailto:a@b.c;", "mailto:a@b.c"},
      {"ftp://host/file!", "ftp://host/file"},
      {"https://secure.example/", "https://secure.example/"},
      {"abc", ""},
      {"äöü", ""},                     // three characters, six bytes
      {"plain text", "plain text"},    // no prefix, no "@": unchanged
      {"www.x.com..", "http://www.x.com."},  // only one character is dropped
  };
  for (const Case& c : cases) EXPECT_EQ(TNXNormaliseURL(c.text), c.url) << c.text;
}

TEST(ExecuteURL, OnlyWebAndMailAddressesOpen) {
  struct Case { const char* text; bool opens; };
  const Case cases[] = {
      {"www.example.com", true}, {"https://example.com", true}, {"ftp.example.com", true},
      {"user@example.com", true}, {"HTTP://EXAMPLE.COM", true},
      {"file:///etc/passwd", false}, {"C:\\windows\\system32\\cmd.exe", false},
      {"javascript:alert(1)", false}, {"plain text", false}, {"abc", false},
      {"http://", false}, {"http://a\nb", false}, {"\\\\server\\share\\x.exe", false},
  };
  for (const Case& c : cases) EXPECT_EQ(TNXURLToOpen(c.text).has_value(), c.opens) << c.text;
}

// ExecuteURL through the shell, with the opener replaced by a recording script.
class OpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::qt_app();
    log_ = machine_.outside() / "opened.log";
    std::filesystem::create_directories(machine_.outside());
    const auto opener = machine_.outside() / "opener.sh";
    testsupport::TempMachine::write(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log_.string() + "'\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    setenv("TNP_OPENER", opener.c_str(), 1);
  }
  void TearDown() override { unsetenv("TNP_OPENER"); }
  std::string Opened() {
    for (int i = 0; i < 100 && !std::filesystem::exists(log_); ++i) QTest::qWait(20);
    QTest::qWait(50);
    return testsupport::TempMachine::read(log_);
  }
  testsupport::TempMachine machine_;
  std::filesystem::path log_;
};

TEST_F(OpenerTest, ExecuteURLOpensTheNormalisedAddressOnly) {
  ExecuteURL(nullptr, "file:///etc/passwd");
  ExecuteURL(nullptr, "www.example.com.");
  EXPECT_EQ(Opened(), "http://www.example.com\n");
}

TEST_F(OpenerTest, DescriptionLinkClickOpensTheWord) {
  TTNXItemDescription view;
  view.SetText("See (http://example.com/a). or mail me@example.org now");
  ASSERT_EQ(view.Links(), (std::vector<std::string>{"http://example.com/a", "me@example.org"}));
  view.LinkClicked(1);
  EXPECT_EQ(Opened(), "mailto:me@example.org\n");
}

TEST_F(OpenerTest, UrlLabelOpensUnlessHandled) {
  TTNXUrlLabel label;
  label.SetCaption("www.example.org");
  bool asked = false;
  label.OnClick = [&](TTNXUrlLabel*, bool& handled) {
    asked = true;
    handled = true;
  };
  label.Click();
  EXPECT_TRUE(asked);
  label.OnClick = nullptr;
  label.Click();
  EXPECT_EQ(Opened(), "http://www.example.org\n");
}

TEST(ItemDescription, LinkRanges) {
  struct Case { const char* line; std::vector<TNXLinkRange> links; };
  const Case cases[] = {
      {"see (http://x.org).", {{5, 12}}},          // lead 1, trail 2
      {"a http://x.org", {{2, 12}}},
      {"a  http://x.org", {{3, 12}}},               // two blanks: one character later
      {"\"ftp://h/f\"", {{1, 9}}},
      {"mail: a@b.c, www.x.org", {{6, 6}}},         // www. alone is no link in a description
      {"MAILTO:x@y.z\r\n", {{0, 11}}},         // "." second to last counts as trail
      {"no links here", {}},
      {"@", {{0, 1}}},
      {"(@)", {{1, 1}}},
      {":@:", {{1, 1}}},
      {"trailing blank x@y.z ", {{15, 4}}},
  };
  for (const Case& c : cases) EXPECT_EQ(TNXFindLinks(QString::fromUtf8(c.line)), c.links) << c.line;
  // Only the first 4100 characters of a line are looked at.
  const QString long_line = QString(4100, 'x') + " a@b.c";
  EXPECT_TRUE(TNXFindLinks(long_line).empty());
}

TEST(ItemDescription, TextMarksLinksOnEveryLine) {
  platform::testing::qt_app();
  TTNXItemDescription view;
  EXPECT_TRUE(view.isReadOnly());
  view.SetText("first line http://a.example\r\nsecond me@b.example\nthird none");
  EXPECT_EQ(view.Text(), "first line http://a.example\r\nsecond me@b.example\nthird none");
  EXPECT_EQ(view.Links(), (std::vector<std::string>{"http://a.example", "me@b.example"}));
  view.SetText("");
  EXPECT_TRUE(view.Links().empty());
}

TEST(UrlLabel, CursorColoursAndHotTracking) {
  platform::testing::qt_app();
  TTNXUrlLabel label;
  EXPECT_EQ(label.height(), 20);
  EXPECT_TRUE(label.InnerLabel()->font().underline());
  label.SetCaption("x");
  EXPECT_EQ(label.InnerLabel()->cursor().shape(), Qt::ArrowCursor);
  label.SetCaption("xy");
  EXPECT_NE(label.InnerLabel()->cursor().shape(), Qt::ArrowCursor);  // the hand cursor
  EXPECT_EQ(label.CurrentTextColor(), QColor(Qt::blue));
  int hot = 0;
  label.OnHot = [&](TTNXUrlLabel*) { ++hot; };
  label.MouseEnter();
  EXPECT_EQ(label.CurrentTextColor(), QColor(Qt::red));
  label.MouseLeave();
  EXPECT_EQ(label.CurrentTextColor(), QColor(Qt::blue));
  label.HotTrack = false;
  label.MouseEnter();
  EXPECT_EQ(label.CurrentTextColor(), QColor(Qt::blue));
  EXPECT_EQ(hot, 1);
  label.SetLinkColor(Qt::darkGreen);
  EXPECT_EQ(label.CurrentTextColor(), QColor(Qt::darkGreen));
  label.SetEnabled(false);  // a disabled link shows the system's disabled colour
  EXPECT_NE(label.CurrentTextColor(), QColor(Qt::darkGreen));
}

TEST(OSVersionCtrl, BoxesAndString) {
  platform::testing::qt_app();
  QWidget form;
  TTNXOSVersionCtrl ctrl(TWindowsVersionInfo{TWindowsVersionInfo::Platform::NT, 5, 1});
  std::vector<QCheckBox*> boxes;
  for (int i = 0; i < 7; ++i) boxes.push_back(new QCheckBox(&form));
  EXPECT_EQ(ctrl.OSVersion(), "");  // unbound
  ctrl.CB_1_Win95 = boxes[0];
  ctrl.CB_2_WinNT = boxes[1];
  ctrl.CB_3_Win98 = boxes[2];
  ctrl.CB_4_Win2K = boxes[3];
  ctrl.CB_5_WinME = boxes[4];
  ctrl.CB_6_WinXP = boxes[5];
  EXPECT_EQ(ctrl.OSVersion(), "");  // one box still unbound
  ctrl.SetOSVersion("1010000");     // unbound boxes are skipped
  EXPECT_TRUE(boxes[0]->isChecked());
  EXPECT_FALSE(boxes[1]->isChecked());
  EXPECT_TRUE(boxes[2]->isChecked());
  ctrl.CB_7_Win2003 = boxes[6];
  EXPECT_EQ(ctrl.OSVersion(), "1010000");
  ctrl.SetOSVersion("0100001");
  EXPECT_EQ(ctrl.OSVersion(), "0100001");
  for (QCheckBox* b : boxes) b->setChecked(false);
  EXPECT_EQ(ctrl.OSVersion(), "");
}

TEST(AMTrBmp, PictureTakesBoundsAndTransparentColour) {
  platform::testing::qt_app();
  QWidget form;
  TAMTrBmp logo(&form);
  logo.move(12, 5);
  EXPECT_EQ(logo.size(), QSize(105, 105));
  logo.SetTransparentColor(Qt::green);  // no picture: ignored
  EXPECT_FALSE(logo.TransparentColor().isValid());
  QImage picture(200, 50, QImage::Format_RGB32);
  picture.fill(Qt::white);
  picture.setPixelColor(0, 49, QColor(255, 0, 255));
  logo.SetPicture(picture);
  EXPECT_EQ(logo.geometry(), QRect(0, 0, 200, 50));
  EXPECT_EQ(logo.TransparentColor(), QColor(255, 0, 255));
  EXPECT_EQ(qAlpha(logo.MaskedPicture().pixel(0, 49)), 0);
  EXPECT_EQ(qAlpha(logo.MaskedPicture().pixel(1, 1)), 255);
  logo.SetTransparentColor(Qt::white);
  EXPECT_EQ(qAlpha(logo.MaskedPicture().pixel(1, 1)), 0);
}

TEST(Cursors, HandCursorsAreInstalled) {
  platform::testing::qt_app();
  EXPECT_EQ(TNXScreenCursor(166).shape(), Qt::ArrowCursor);
  { TTNXCursors cursors; }
  for (int slot : {crHandPoint, 166, 167, 168}) {
    const QCursor c = TNXScreenCursor(slot);
    EXPECT_EQ(c.shape(), Qt::BitmapCursor) << slot;
    EXPECT_EQ(c.bitmap().size(), QSize(32, 32)) << slot;
  }
}

}  // namespace
