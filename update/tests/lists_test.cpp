#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "common/tests/install_fixture.h"
#include "platform/file.h"
#include "platform/locale.h"
#include "update/TNUPAppVersionChecker.h"
#include "update/TNUPURLChanger.h"
#include "update/TNUPXMLReader.h"

namespace {
using testsupport::TempMachine;

std::vector<std::string> messages(const TTNUPLogfile& log) {
  std::vector<std::string> out;
  for (const auto& line : log.Lines()) {
    const auto at = line.find("]  ");
    out.push_back(at == std::string::npos ? line : line.substr(at + 3));
  }
  return out;
}

// Reads list text and gives the items.
struct Read {
  TTNUPLogfile log;
  TTNUPList list{log};
  explicit Read(std::string_view text) {
    TTNUPXMLReader reader(log);
    reader.ReadText(text, list);
  }
};

TEST(UpdateLog, EntryAndSectionLines) {
  platform::Locale german;
  german.time_format = "HH:mm:ss";
  platform::set_current_locale(german);
  TTNUPLogfile log;
  std::vector<std::string> shown;
  log.OnOperationStatus = [&](const std::string& s) { shown.push_back(s); };
  TTNUPList list(log);
  list.Log("message");
  log.AddSection("Refresh");
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_TRUE(std::regex_match(log.Lines()[0], std::regex(R"(\d\d:\d\d:\d\d \[UPD List\]  message)"))) << log.Lines()[0];
  EXPECT_TRUE(std::regex_match(log.Lines()[1], std::regex(R"(\d\d:\d\d:\d\d -{25} Refresh -{25})"))) << log.Lines()[1];
  EXPECT_EQ(log.GetText(), log.Lines()[0] + "\r\n" + log.Lines()[1] + "\r\n");
  EXPECT_EQ(shown, (std::vector<std::string>{"message", "Refresh"}));
  platform::set_current_locale(platform::Locale{});
}

TEST(UpdateList, ReadsItems) {
  Read r(R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- a comment -->
<tarnix-pro-updates-v1 generator="x">
  <update-items>
    <update-item filename="Desk.tnp" url="desk.zip" version="1.2" dateadded="20210615" sha256="ab12">
       Changes the   desktop
       icons
    </update-item>
    <update-item filename="Empty.tnp" url="e.zip"/>
    <update-item filename="Two.tnw" dateadded="21-6-1"><![CDATA[line one
line two]]></update-item>
    <update-item filename="Last.tnp">first<b>inner</b>  last &amp; final  </update-item>
    <other><update-item filename="Nested.tnp"/></other>
  </update-items>
  <update-item filename="Outside.tnp"/>
</tarnix-pro-updates-v1>)");
  ASSERT_EQ(r.list.Count(), 5);
  const auto& desk = r.list.Item(1);
  EXPECT_EQ(desk.FileName, "Desk.tnp");
  EXPECT_EQ(desk.URL, "desk.zip");
  EXPECT_EQ(desk.RemoteVersion, "1.2");
  EXPECT_EQ(desk.DateAdded, "2021/06/15");
  EXPECT_EQ(desk.Sha256, "ab12");
  EXPECT_EQ(desk.Description, "Changes the desktop icons");
  EXPECT_EQ(r.list.Item(2).FileName, "Empty.tnp");
  EXPECT_EQ(r.list.Item(2).Description, "");
  EXPECT_EQ(r.list.Item(3).DateAdded, "21-6-1");
  EXPECT_EQ(r.list.Item(3).Description, "line one line two");
  EXPECT_EQ(r.list.Item(4).Description, "last & final");
  // An update-item inside another element of the items still counts: the states follow
  // tag names only.
  EXPECT_EQ(r.list.Item(5).FileName, "Nested.tnp");
  EXPECT_EQ(messages(r.log).front(), "Execution started...");
  EXPECT_EQ(messages(r.log).back(), "Job done");
}

TEST(UpdateList, WhatYieldsNoItems) {
  const char* texts[] = {
      "<Tarnix-Pro-Updates-V1><update-items><update-item filename='a'/></update-items></Tarnix-Pro-Updates-V1>",
      "<tarnix-pro-updates-v1><update-item filename='a'/></tarnix-pro-updates-v1>",
      "not xml at all",
      "",
      // A document type is refused before it can define entities.
      "<!DOCTYPE x [<!ENTITY a 'aaaa'>]><tarnix-pro-updates-v1><update-items><update-item filename='&a;'/>"
      "</update-items></tarnix-pro-updates-v1>",
      "<!DOCTYPE x SYSTEM 'file:///etc/passwd'><tarnix-pro-updates-v1/>",
  };
  for (const char* text : texts) {
    Read r(text);
    EXPECT_EQ(r.list.Count(), 0) << text;
  }
  // Text beyond the bound ends the reading with what was read.
  Read big("<tarnix-pro-updates-v1><update-items><update-item filename='a'>" + std::string(70000, 'x') +
           "</update-item></update-items></tarnix-pro-updates-v1>");
  ASSERT_EQ(big.list.Count(), 1);
  EXPECT_EQ(big.list.Item(1).Description, "");
  EXPECT_NE(big.log.GetText().find("List not read to its end: text too long"), std::string::npos);
}

TEST(UpdateList, FilesAndTheirErrors) {
  TempMachine machine;
  TTNUPLogfile log;
  TTNUPList list(log);
  TTNUPXMLReader reader(log);
  TempMachine::write(machine.c() / "l.xml", "<tarnix-pro-updates-v1><update-items><update-item filename='a'/>"
                                           "</update-items></tarnix-pro-updates-v1>");
  reader.ReadFile("C:\\l.xml", list);
  reader.ReadFile("C:\\l.xml", list);
  EXPECT_EQ(list.Count(), 2);  // appended in reading order
  EXPECT_EQ(messages(log).front(), "Request to read file C:\\l.xml");
  EXPECT_THROW(reader.ReadFile("C:\\missing.xml", list), std::runtime_error);
  TempMachine::write(machine.c() / "big.xml", std::string(TTNUPXMLReader::kMaxListBytes + 1, ' '));
  EXPECT_THROW(reader.ReadFile("C:\\big.xml", list), std::runtime_error);
}

TEST(UpdateList, PositionsAndSharedDownloads) {
  TempMachine machine;
  TTNUPLogfile log;
  TTNUPList list(log);
  EXPECT_THROW((void)list.Item(1), std::out_of_range);
  TempMachine::write(machine.c() / "TAU1.tmp", "zip");
  for (int i = 0; i < 3; ++i) list.Item(list.AddItem()).LocalFile = "C:\\TAU1.tmp";
  list.Item(3).LocalFile = "";
  EXPECT_THROW((void)list.Item(4), std::out_of_range);
  list.Delete(1);
  EXPECT_TRUE(platform::file_exists("C:\\TAU1.tmp"));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(platform::file_exists("C:\\TAU1.tmp"));
  EXPECT_EQ(messages(log), std::vector<std::string>{"Deleting file: C:\\TAU1.tmp"});
}

TEST(UpdateList, RelativeAddresses) {
  TTNUPLogfile log;
  TTNUPList list(log);
  const char* urls[] = {"a/b.zip", "HTTP://other.test/x.zip", "https://s.test/y.zip", "ftp://f.test/z", "", "mailto:x"};
  for (const char* url : urls) list.Item(list.AddItem()).URL = url;
  TTNUPURLChanger changer(log);
  changer.MakeURLsAbsolute("http://site.test/lists/updates.xml", list);
  const std::vector<std::string> expected = {"http://site.test/lists/a/b.zip", "HTTP://other.test/x.zip", "https://s.test/y.zip",
                                             "ftp://f.test/z", "http://site.test/lists/", "http://site.test/lists/mailto:x"};
  for (int i = 1; i <= list.Count(); ++i) EXPECT_EQ(list.Item(i).URL, expected[i - 1]);
  EXPECT_EQ(messages(log).front(), "Will change all RELATIV urls to ABSOLUT ones... Count:6");
  EXPECT_EQ(messages(log)[1], "Changed URL to http://site.test/lists/a/b.zip");
}

class CommandItems : public common_testing::InstalledSuite {
 protected:
  void version(const std::string& v) {
    std::string cfg = TempMachine::read(base_ / "cfg" / "system.cfg");
    const auto at = cfg.find("System_Version=");
    cfg.replace(at, cfg.find('\n', at) - at, "System_Version=" + v);
    TempMachine::write(base_ / "cfg" / "system.cfg", cfg);
    tnpResetToolsState();
  }
  void fill(TTNUPList& list, const std::string& appver) {
    auto add = [&](const char* name, const std::string& url, const std::string& ver) {
      auto& item = list.Item(list.AddItem());
      item.FileName = name;
      item.URL = url;
      item.RemoteVersion = ver;
    };
    add("a.tnp", "a.zip", "1.0");
    add("trp:appver", "http://site.test/news.html", appver);
    add("trp:redirect", "http://site.test/moved.html", "");
    add("TRP:APPVER", "", "");
  }
};

TEST_F(CommandItems, TrustedListsAreObeyed) {
  version("7.00");
  struct Case {
    std::string remote;
    bool newer;
  };
  for (const Case& c : {Case{"701", true}, Case{"700", false}, Case{"7.01", false}, Case{"", false}}) {
    SCOPED_TRACE(c.remote);
    TTNUPLogfile log;
    TTNUPList list(log);
    fill(list, c.remote);
    TTNUPAppVersionChecker checker(log);
    checker.ProcessCommandItems(true, list);
    EXPECT_EQ(checker.NewVersionURL(), c.newer ? "http://site.test/news.html" : "");
    EXPECT_EQ(checker.RedirectURL(), "http://site.test/moved.html");
    ASSERT_EQ(list.Count(), 2);  // the command items are gone; the exact name alone counts
    EXPECT_EQ(list.Item(2).FileName, "TRP:APPVER");
    const auto m = messages(log);
    EXPECT_NE(std::find(m.begin(), m.end(), "Current Local Version:  700"), m.end());
  }
}

TEST_F(CommandItems, UntrustedListsLoseThem) {
  TTNUPLogfile log;
  TTNUPList list(log);
  fill(list, "999");
  TTNUPAppVersionChecker checker(log);
  checker.ProcessCommandItems(true, list);  // a redirect from the trusted list first
  TTNUPLogfile log2;
  TTNUPAppVersionChecker untrusted(log2);
  TTNUPList list2(log2);
  fill(list2, "999");
  untrusted.ProcessCommandItems(false, list2);
  EXPECT_EQ(untrusted.RedirectURL(), "");
  EXPECT_EQ(untrusted.NewVersionURL(), "");
  EXPECT_EQ(list2.Count(), 2);
  EXPECT_EQ(messages(log2), (std::vector<std::string>{
                                "Checking list...", "Removing trp:redirect item from unsecure site. URL was: http://site.test/moved.html",
                                "Removing trp:appver item from unsecure site. URL was: http://site.test/news.html", "Job done"}));
  // A trusted redirect stays until the window clears it.
  EXPECT_EQ(checker.RedirectURL(), "http://site.test/moved.html");
  checker.ClearRedirect();
  EXPECT_EQ(checker.RedirectURL(), "");
}

}  // namespace
