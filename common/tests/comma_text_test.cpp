// The comma text of UI paths: written as the header caches store it and split back as the windows
// read it.
#include "common/CommaText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Parts = std::vector<std::string>;

TEST(CommaText, FollowsTheStringListRule) {
  const std::pair<const char*, const char*> cases[] = {
      {"A\\B\\Name", "A,B,Name"},
      {"A\\\\Name", "A,,Name"},
      {"A\\", "A"},
      {"", ""},
      {"\\Name", ",Name"},
      {"My Folder\\Say \"hi\"", "\"My Folder\",\"Say \"\"hi\"\"\""},
      {"a,b\\c", "\"a,b\",c"},
      {"tab\there", "\"tab\there\""},
      {"Ärger\\Ü", "Ärger,Ü"},
  };
  for (const auto& [path, text] : cases) EXPECT_EQ(tnpPathToCommaText(path), text) << path;
  EXPECT_EQ(tnpPathToCommaText("\\"), "\"\"");  // one empty part
}

TEST(CommaText, SplitsAsTheCacheQuotes) {
  EXPECT_EQ(tnpCommaTextToParts("Explorer,Menus,Delay"), (Parts{"Explorer", "Menus", "Delay"}));
  EXPECT_EQ(tnpCommaTextToParts("\"Files and folders\",\"Say \"\"hi\"\"\",\"a,b\""),
            (Parts{"Files and folders", "Say \"hi\"", "a,b"}));
  EXPECT_EQ(tnpCommaTextToParts("a,,b,"), (Parts{"a", "", "b", ""}));
  EXPECT_EQ(tnpCommaTextToParts("\"\""), Parts{""});
  EXPECT_TRUE(tnpCommaTextToParts("").empty());
}

// Every path the writer accepts comes back as its parts.
TEST(CommaText, SplittingUndoesWriting) {
  const std::pair<const char*, Parts> cases[] = {
      {"Desktop\\Icons\\Tidy desktop", {"Desktop", "Icons", "Tidy desktop"}},
      {"A\\\\B", {"A", "", "B"}},
      {"\\Lead", {"", "Lead"}},
      {"Quote \"\"\\x,y\\ z ", {"Quote \"\"", "x,y", " z "}},
      {"Wine\\Spiele \xc3\xa4\\Name", {"Wine", "Spiele \xc3\xa4", "Name"}},
  };
  for (const auto& [path, parts] : cases) EXPECT_EQ(tnpCommaTextToParts(tnpPathToCommaText(path)), parts) << path;
}

}  // namespace
