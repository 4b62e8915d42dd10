#include "engine/PluginSearch.h"
#include "engine/tests/CollectionsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using engine_test::CollectionsTest;
using engine_test::PluginText;
using platform::com::make_object;

class PluginSearchTest : public CollectionsTest {
 protected:
  struct Hit {
    std::string file, full, block, text;
    bool operator==(const Hit&) const = default;
  };
  // Searches every file; the hits in list order.
  std::vector<Hit> Search(const std::string& query) {
    auto search = make_object<TPluginSearch>();
    const int count = search->StartSearch(query);
    std::vector<Hit> hits;
    for (int i = 0; i < count; ++i) {
      if (search->NextItem())
        hits.push_back({search->get_ResultFilename(), search->get_ResultFilenameFull(), search->get_ResultBlockname(),
                        search->get_ResultText()});
    }
    return hits;
  }
};

TEST_F(PluginSearchTest, ResultsAndSnippetsOfTheExamples) {
  PluginText hidden;
  hidden.Name = "Explorer view";
  hidden.Extra = {"\"DESCRIPTION 1\"=\"Shows hidden files in Explorer\""};
  WritePlugin("a.tnp", hidden);
  PluginText arrow;
  arrow.Name = "Shortcut";
  arrow.Extra = {"\"DESCRIPTION 1\"=\"About shortcuts\"",
                 "\"DESCRIPTION 2\"=\"Removes the shortcut arrow from all desktop icons\""};
  WritePlugin("b.tnp", arrow);

  EXPECT_EQ(Search("hidden"), (std::vector<Hit>{{"a.tnp", "C:\\Plugins\\a.tnp", "DESCRIPTION 1", "Shows hidden files in Explo"}}));
  EXPECT_EQ(Search("ARROW"),
            (std::vector<Hit>{{"b.tnp", "C:\\Plugins\\b.tnp", "DESCRIPTION 2", "s the shortcut arrow from all deskt"}}));
  // Found in NAME and in later lines: only the first line in file order.
  EXPECT_EQ(Search("shortcut"), (std::vector<Hit>{{"b.tnp", "C:\\Plugins\\b.tnp", "NAME", "Shortcut"}}));
  // Each file reports at most one hit.
  EXPECT_EQ(Search("explorer").size(), 1u);
  EXPECT_TRUE(Search("").empty());
}

TEST_F(PluginSearchTest, TheBodyIsNeverSearched) {
  PluginText p;
  p.Body = "' hidden treasure\r\nSub Plugin_Init\r\nEnd Sub\r\n";
  WritePlugin("a.tnp", p);
  EXPECT_TRUE(Search("treasure").empty());
  // Without the separating blank line every line is header.
  WriteItem("C:\\Plugins\\a.tnp", "\"FILE\"=\"x\"\r\n\"NAME\"=\"One\"\r\n\"OTHER\"=\"treasure\"\r\n");
  EXPECT_EQ(Search("treasure"), (std::vector<Hit>{{"a.tnp", "C:\\Plugins\\a.tnp", "OTHER", "treasure"}}));
  EXPECT_TRUE(Search("nothing").empty());
}

// The query folds as the header values do, so a capital non-ASCII letter finds its text.
TEST_F(PluginSearchTest, QueryAndValuesFoldTheSameWay) {
  PluginText p;
  p.Name = "Ändern der Größe";
  WritePlugin("a.tnp", p);
  for (const char* query : {"GRÖ", "GRö", "grö", "ÄNDERN"}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(Search(query).size(), 1u);
  }
  EXPECT_TRUE(Search("GRO").empty());
}

TEST_F(PluginSearchTest, CallingOrderAndFailures) {
  WritePlugin("a.tnp", PluginText{});
  WritePlugin("b.tnp", PluginText{});
  auto search = make_object<TPluginSearch>();
  EXPECT_THROW((void)search->NextItem(), std::out_of_range);  // before StartSearch
  ASSERT_EQ(search->StartSearch("plugin"), 2);
  EXPECT_TRUE(search->NextItem());
  EXPECT_EQ(search->get_ResultFilename(), "a.tnp");
  // A file that disappears fails its call and keeps the position.
  std::filesystem::remove(machine.Host("C:\\Plugins\\b.tnp"));
  try {
    (void)search->NextItem();
    ADD_FAILURE();
  } catch (const engine_files::EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("C:\\Plugins\\b.tnp"), std::string::npos) << e.what();
  }
  EXPECT_EQ(search->get_ResultFilename(), "");  // results cleared by the call
  WritePlugin("b.tnp", PluginText{});
  EXPECT_TRUE(search->NextItem());
  EXPECT_EQ(search->get_ResultFilename(), "b.tnp");
  EXPECT_THROW((void)search->NextItem(), std::out_of_range);  // beyond the count
  // A new search restarts from the first file; the results are cleared.
  EXPECT_EQ(search->StartSearch("nothing"), 2);
  EXPECT_EQ(search->get_ResultFilename(), "");
  EXPECT_FALSE(search->NextItem());
  EXPECT_EQ(search->get_ResultText(), "");
  // Through the interface the failure is the call's error result.
  bool hit = false;
  EXPECT_TRUE(platform::com::succeeded(search->raw_NextItem(&hit)));
  EXPECT_LT(search->raw_NextItem(&hit), 0);
}

TEST_F(PluginSearchTest, AMissingFolderCountsNoFiles) {
  options->PluginDir = "C:\\Nowhere\\";
  auto search = make_object<TPluginSearch>();
  EXPECT_EQ(search->StartSearch("x"), 0);
}

}  // namespace
