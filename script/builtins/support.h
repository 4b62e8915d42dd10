// Shared helpers of the built-in families: argument access, error raising, character work.
#pragma once

#include "platform/com/variant.h"
#include "script/builtins/builtins.h"
#include "script/errors.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace script::builtins {

using platform::com::Currency;
using platform::com::HRESULT;
using platform::com::SafeArray;
using platform::com::VarType;
using platform::com::Variant;
using Args = std::span<const Variant>;

using err::kElementNotFound;
using err::kInvalidUseOfNull;
using err::kKeyExists;

[[noreturn]] void raise(int number);

// The VBScript error number for a failed coercion or call (13 for a type mismatch ...).
[[nodiscard]] int error_number_of(HRESULT hr);
// The HRESULT an object returns for a VBScript error number (FACILITY_CONTROL).
[[nodiscard]] constexpr HRESULT vbs_hresult(int number) {
  return static_cast<HRESULT>(0x800A0000u | (static_cast<unsigned>(number) & 0xFFFFu));
}

// Runs a built-in, turning coercion failures into VBScript errors.
template <BuiltinFn F>
Variant guarded(BuiltinContext& ctx, Args args) {
  try {
    return F(ctx, args);
  } catch (const platform::com::VariantError& e) {
    throw ScriptError(error_number_of(e.code()));
  } catch (const std::bad_alloc&) {
    throw ScriptError(err::kOutOfMemory);
  } catch (const std::length_error&) {
    throw ScriptError(err::kOutOfMemory);
  }
}

// Argument `i` when given (not omitted), references followed.
[[nodiscard]] bool given(Args a, std::size_t i);
[[nodiscard]] const Variant& arg(Args a, std::size_t i);
[[nodiscard]] bool is_null(Args a, std::size_t i);
// Typed arguments; Null raises "Invalid use of Null" (94).
[[nodiscard]] std::string str_arg(Args a, std::size_t i);
// The text of argument `i` without copying a string argument; `holder` keeps a converted value.
[[nodiscard]] std::string_view text_arg(Args a, std::size_t i, std::string& holder);
[[nodiscard]] std::int32_t long_arg(Args a, std::size_t i);
[[nodiscard]] std::int32_t long_arg_or(Args a, std::size_t i, std::int32_t fallback);
[[nodiscard]] double dbl_arg(Args a, std::size_t i);
[[nodiscard]] bool bool_arg_or(Args a, std::size_t i, bool fallback);
// vbBinaryCompare 0 / vbTextCompare 1 (vbDatabaseCompare 2 compares as text); default binary.
[[nodiscard]] bool text_compare_arg(Args a, std::size_t i);

// A string result; longer than the engine allows raises "Out of memory" (7).
[[nodiscard]] Variant string_result(const BuiltinContext& ctx, std::string s);
void check_length(const BuiltinContext& ctx, std::size_t bytes);

// Character counting and cutting as platform/text.h does it, with a fast path over ASCII runs.
[[nodiscard]] std::size_t count_chars(std::string_view utf8);
// Byte offset of character `index`; the size when past the end. `reached` tells whether the
// text has at least `index` characters.
[[nodiscard]] std::size_t offset_of_char(std::string_view utf8, std::size_t index,
                                         bool* reached = nullptr);
[[nodiscard]] std::string_view chars_of(std::string_view utf8, std::size_t start,
                                        std::size_t count = std::string_view::npos);

// Characters of a text, one code point each, and case folding that keeps one character per
// character (so positions found in folded text are positions in the original).
[[nodiscard]] char32_t fold_char(char32_t c);
[[nodiscard]] std::u32string fold_chars(std::u32string_view s);
// A haystack and needle prepared for searching. Binary comparison, and text comparison of ASCII
// texts, search the UTF-8 bytes (a match can never begin inside a character); other text
// comparison searches case-folded characters. Positions are "units" of the chosen form.
class Search {
 public:
  // Both texts must outlive the search.
  Search(std::string_view hay, std::string_view needle, bool text);
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
  static constexpr std::size_t npos = std::string::npos;
  [[nodiscard]] std::size_t find(std::size_t from) const;
  // The last match that starts at or before `pos`.
  [[nodiscard]] std::size_t rfind(std::size_t pos) const;
  [[nodiscard]] std::size_t size() const { return bytes_ ? hay8_.size() : hay32_.size(); }
  [[nodiscard]] std::size_t needle_size() const { return bytes_ ? needle8_.size() : needle32_.size(); }
  // The original text of units [begin, end).
  [[nodiscard]] std::string piece(std::size_t begin, std::size_t end) const;
  [[nodiscard]] std::size_t unit_of_char(std::size_t index) const;
  // The unit at byte offset `byte` of the haystack (a character boundary).
  [[nodiscard]] std::size_t unit_of_byte(std::size_t byte) const;
  [[nodiscard]] std::size_t char_of_unit(std::size_t unit) const;

 private:
  bool bytes_;
  std::string_view original8_;
  std::string lowered_hay_, lowered_needle_;
  std::string_view hay8_, needle8_;
  std::u32string original32_, hay32_, needle32_;
};

// -1, 0, 1 as StrComp answers.
[[nodiscard]] int compare_text(std::string_view a, std::string_view b, bool text);

// A one-dimensional 0-based array result.
[[nodiscard]] Variant array_result(const BuiltinContext& ctx, std::vector<Variant> values,
                                   VarType element = VarType::Variant);

// Seconds since local midnight with their fraction (Timer, Randomize).
[[nodiscard]] double timer_seconds();

// The families' tables.
std::span<const Builtin> string_functions();
std::span<const Builtin> conversion_functions();
std::span<const Builtin> test_functions();
std::span<const Builtin> array_functions();
std::span<const Builtin> math_functions();
std::span<const Builtin> date_functions();
std::span<const Builtin> formatting_functions();
std::span<const Builtin> engine_info_functions();

}  // namespace script::builtins
