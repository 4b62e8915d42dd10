// The Wine text format: every form Wine writes, read and written back unchanged.
#include "platform/registry/hive_tree.h"
#include "platform/registry/registry.h"

#include "test_machine.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace platform {
namespace {

using registry_detail::decode_value;
using registry_detail::Key;
using registry_detail::parse_wine_hive;
using registry_detail::serialize_wine_hive;
using registry_detail::TextHive;
using testing::read_file;
using testing::TestMachine;
using testing::wine_prefix_data;

// Every key's path and every value (name, type, bytes), for comparing two hives.
using Flat = std::map<std::string, std::map<std::string, std::pair<std::uint32_t, std::vector<std::uint8_t>>>>;

void flatten(const Key& k, const std::string& path, Flat& out) {
  auto& vals = out[path];
  for (const auto& v : k.values) {
    std::string error;
    EXPECT_TRUE(decode_value(v, error)) << path << " " << v.name << ": " << error;
    vals[v.name] = {v.type, v.data};
  }
  for (const auto& c : k.children) flatten(*c, path + "\\" + c->name, out);
}

Flat flatten_text(const std::string& text) {
  TextHive h;
  h.text = text;
  std::string error;
  EXPECT_TRUE(parse_wine_hive(h, error)) << error;
  Flat out;
  flatten(*h.root, "", out);
  return out;
}

// Large texts compare without gtest's diff (quadratic); the first difference is shown.
void expect_same_text(const std::string& got, const std::string& want, const std::string& what) {
  if (got == want) return;
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  const std::size_t from = i < 200 ? 0 : i - 200;
  ADD_FAILURE() << what << " differs at byte " << i << " (sizes " << got.size() << ", " << want.size() << ")\n--- got:\n"
                << got.substr(from, 400) << "\n--- want:\n" << want.substr(from, 400);
}

TEST(WineFormat, TestDataPrefixRoundTripsByteForByte) {
  for (const char* name : {"system.reg", "user.reg", "userdef.reg"}) {
    TextHive h;
    h.text = read_file(wine_prefix_data() / name);
    ASSERT_FALSE(h.text.empty()) << name;
    std::string error;
    ASSERT_TRUE(parse_wine_hive(h, error)) << error;
    expect_same_text(serialize_wine_hive(h), h.text, name);
    Flat flat;
    flatten(*h.root, "", flat);  // every value decodes
  }
}
}  // namespace
}  // namespace platform
