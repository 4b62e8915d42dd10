// The lookup tables over all families.
#include "script/builtins/support.h"

#include "platform/text.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace script {
namespace {

std::string key_of(std::string_view name) { return platform::ascii_lower(name); }

struct FunctionTable {
  std::vector<Builtin> all;
  std::unordered_map<std::string, std::size_t> by_name;
  FunctionTable() {
    for (auto family : {builtins::string_functions(), builtins::conversion_functions(),
                        builtins::test_functions(), builtins::array_functions(),
                        builtins::math_functions(), builtins::date_functions(),
                        builtins::formatting_functions(), builtins::engine_info_functions()})
      all.insert(all.end(), family.begin(), family.end());
    for (std::size_t i = 0; i < all.size(); ++i) by_name.emplace(key_of(all[i].name), i);
  }
};

const FunctionTable& functions() {
  static const FunctionTable table;
  return table;
}

struct ConstantTable {
  std::unordered_map<std::string, std::size_t> by_name;
  ConstantTable() {
    const auto all = builtin_constants();
    for (std::size_t i = 0; i < all.size(); ++i) by_name.emplace(key_of(all[i].name), i);
  }
};

}  // namespace

std::span<const Builtin> builtin_functions() { return functions().all; }

const Builtin* find_builtin(std::string_view name) {
  const auto& t = functions();
  const auto it = t.by_name.find(key_of(name));
  return it == t.by_name.end() ? nullptr : &t.all[it->second];
}

const BuiltinConstant* find_builtin_constant(std::string_view name) {
  static const ConstantTable table;
  const auto it = table.by_name.find(key_of(name));
  return it == table.by_name.end() ? nullptr : &builtin_constants()[it->second];
}

}  // namespace script
