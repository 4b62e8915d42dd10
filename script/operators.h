// VBScript's operators on Variants: arithmetic with Integer -> Long -> Double widening, Empty and
// Null rules, numbers in strings, comparisons and the logical operators on bits.
#pragma once

#include "platform/com/variant.h"
#include "script/ast.h"

namespace script {

using platform::com::Variant;
using platform::com::VarType;

// The VBScript error number for a failed HRESULT (13 for DISP_E_TYPEMISMATCH ...); the HRESULT
// itself as a signed number when it has none.
[[nodiscard]] int error_number_of(platform::com::HRESULT hr);
// Runs a coercion and turns its VariantError into the matching ScriptError.
[[noreturn]] void throw_variant_error(const platform::com::VariantError& e);

[[nodiscard]] Variant op_add(const Variant& a, const Variant& b);
[[nodiscard]] Variant op_sub(const Variant& a, const Variant& b);
[[nodiscard]] Variant op_mul(const Variant& a, const Variant& b);
[[nodiscard]] Variant op_div(const Variant& a, const Variant& b);
[[nodiscard]] Variant op_intdiv(const Variant& a, const Variant& b);
[[nodiscard]] Variant op_mod(const Variant& a, const Variant& b);
[[nodiscard]] Variant op_pow(const Variant& a, const Variant& b);
// `max_length` bounds the result (error 7 beyond it).
[[nodiscard]] Variant op_concat(const Variant& a, const Variant& b, std::size_t max_length);
[[nodiscard]] Variant op_neg(const Variant& a);
[[nodiscard]] Variant op_not(const Variant& a);
[[nodiscard]] Variant op_and(const Variant& a, const Variant& b);
[[nodiscard]] Variant op_or(const Variant& a, const Variant& b);
[[nodiscard]] Variant op_xor(const Variant& a, const Variant& b);
[[nodiscard]] Variant op_eqv(const Variant& a, const Variant& b);
[[nodiscard]] Variant op_imp(const Variant& a, const Variant& b);

enum class Compare { Less, Equal, Greater, Null };
// Which operands of a comparison were written as literals (or constants) in the code.
constexpr unsigned kLeftLiteral = 1;
constexpr unsigned kRightLiteral = 2;
// Compares as VBScript's comparison operators do; `text_compare` ignores letter case. A string
// against a number: with a numeric literal the string becomes a number (13 when it is none); a
// string literal against a number that is no literal compares the number's text; otherwise the
// number is less than any string. A Boolean against a string compares "True"/"False".
[[nodiscard]] Compare compare(const Variant& a, const Variant& b, bool text_compare = false, unsigned literals = 0);
// "a Is b": both must be objects (error 424 otherwise).
[[nodiscard]] bool is_same_object(const Variant& a, const Variant& b);

// A binary operator of the language as the interpreter runs it and the compiler folds it:
// `max_length` bounds a concatenation, `literals` tells a comparison which sides were literals.
[[nodiscard]] Variant binary_operation(ast::Op op, const Variant& a, const Variant& b, std::size_t max_length,
                                       unsigned literals = 0);

// The truth of a condition (If, While, Until): Null and Empty are false.
[[nodiscard]] bool is_true(const Variant& v);

// An object's value through its default member; other values unchanged. Throws ScriptError.
[[nodiscard]] Variant scalar(const Variant& v);

}  // namespace script
