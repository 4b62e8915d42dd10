// libFuzzer: any bytes as a Wine text hive. What is read, written and read again is the same:
// the keys, their values (decoded, or failing alike) and the lines kept verbatim, once as saved
// unchanged and once with every key written anew.
#include "platform/registry/wine_format.h"
#include "platform/text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace rd = platform::registry_detail;

namespace {

// The tree as text: every key with its values, in order. A key without a line of its own (only
// the parent of others) is spelled by whichever of its children's lines is read first, which a
// save may reorder: its name counts without regard to case, as Windows compares key names.
std::string path_of(const rd::Key& k) {
  if (!k.parent) return {};
  const std::string up = path_of(*k.parent);
  const std::string name = k.listed ? std::string(k.name) : platform::fold_case(k.name);
  return up.empty() ? name : up + "\\" + name;
}

void dump(const rd::Key& k, std::string& out) {
  out += "[" + path_of(k) + "]" + (k.is_link ? " link" : "") + "\n";
  for (const rd::Value& v : k.values()) {
    std::string error;
    out += "  \"" + std::string(v.name) + "\" " + std::to_string(v.type) + " ";
    if (rd::decode_value(v, error)) out += std::string(v.data.begin(), v.data.end());
    else out += "<bad>";
    out += "\n";
  }
  for (const rd::Key* c : k.children) dump(*c, out);
}

void touch_all(rd::Key& k) {
  k.touch();
  for (rd::Key* c : k.children) touch_all(*c);
}

[[noreturn]] void differs(const char* what) {
  __builtin_printf("%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rd::TextHive first;
  first.text = "WINE REGISTRY Version 2\n" + std::string(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (!rd::parse_wine_hive(first, error)) return 0;
  std::string before;
  dump(*first.root, before);

  // Saved unchanged.
  {
    rd::TextHive again;
    again.text = rd::serialize_wine_hive(first);
    if (!rd::parse_wine_hive(again, error)) differs("an unchanged save does not read back");
    std::string after;
    dump(*again.root, after);
    if (after != before) differs("an unchanged save reads back otherwise");
  }

  // Every key written anew.
  touch_all(*first.root);
  rd::TextHive rewritten;
  rewritten.text = rd::serialize_wine_hive(first);
  if (!rd::parse_wine_hive(rewritten, error)) differs("a rewritten hive does not read back");
  std::string after;
  dump(*rewritten.root, after);
  if (after != before) differs("a rewritten hive reads back otherwise");
  // And written once more, it stays as it is.
  rd::TextHive twice;
  twice.text = rd::serialize_wine_hive(rewritten);
  if (!rd::parse_wine_hive(twice, error)) differs("a second save does not read back");
  std::string third;
  dump(*twice.root, third);
  if (third != before) differs("a second save reads back otherwise");
  return 0;
}
