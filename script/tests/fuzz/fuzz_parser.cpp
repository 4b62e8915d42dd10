// libFuzzer: any bytes through the lexer, the parser and the compiler; only SyntaxError may leave.
#include "script/compiler.h"
#include "script/parser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    script::ast::Program prog = script::parse_program(text);
    script::Globals globals;
    auto unit = script::compile_program(globals, prog);
  } catch (const script::ScriptError&) {
  }
  try {
    auto e = script::parse_expression(text);
  } catch (const script::ScriptError&) {
  }
  return 0;
}
