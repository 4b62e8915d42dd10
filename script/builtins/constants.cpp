// The vb... constants. Small ones are Integers and large ones Longs, as VBScript types them.
#include "script/builtins/support.h"

namespace script {
namespace {

using platform::com::Variant;

template <std::int32_t N>
Variant int_constant() {
  if constexpr (N >= -32768 && N <= 32767) return Variant::from_i2(std::int16_t(N));
  else return Variant::from_i4(N);
}

template <std::int32_t N>
Variant long_constant() { return Variant::from_i4(N); }

Variant cr() { return Variant::from_string("\r"); }
Variant lf() { return Variant::from_string("\n"); }
Variant crlf() { return Variant::from_string("\r\n"); }
Variant null_char() { return Variant::from_string(std::string(1, '\0')); }
Variant null_string() { return Variant::from_string({}); }
Variant tab() { return Variant::from_string("\t"); }
Variant vertical_tab() { return Variant::from_string("\v"); }
Variant form_feed() { return Variant::from_string("\f"); }
Variant back() { return Variant::from_string("\b"); }

constexpr BuiltinConstant kConstants[] = {
    // Strings
    {"vbCr", cr},
    {"vbLf", lf},
    {"vbCrLf", crlf},
    {"vbNewLine", crlf},
    {"vbNullChar", null_char},
    {"vbNullString", null_string},
    {"vbTab", tab},
    {"vbVerticalTab", vertical_tab},
    {"vbFormFeed", form_feed},
    {"vbBack", back},
    // Comparison
    {"vbBinaryCompare", int_constant<0>},
    {"vbTextCompare", int_constant<1>},
    {"vbDatabaseCompare", int_constant<2>},
    // VarType
    {"vbEmpty", int_constant<0>},
    {"vbNull", int_constant<1>},
    {"vbInteger", int_constant<2>},
    {"vbLong", int_constant<3>},
    {"vbSingle", int_constant<4>},
    {"vbDouble", int_constant<5>},
    {"vbCurrency", int_constant<6>},
    {"vbDate", int_constant<7>},
    {"vbString", int_constant<8>},
    {"vbObject", int_constant<9>},
    {"vbError", int_constant<10>},
    {"vbBoolean", int_constant<11>},
    {"vbVariant", int_constant<12>},
    {"vbDataObject", int_constant<13>},
    {"vbDecimal", int_constant<14>},
    {"vbByte", int_constant<17>},
    {"vbArray", int_constant<8192>},
    // Days of the week and first week of the year
    {"vbUseSystemDayOfWeek", int_constant<0>},
    {"vbSunday", int_constant<1>},
    {"vbMonday", int_constant<2>},
    {"vbTuesday", int_constant<3>},
    {"vbWednesday", int_constant<4>},
    {"vbThursday", int_constant<5>},
    {"vbFriday", int_constant<6>},
    {"vbSaturday", int_constant<7>},
    {"vbUseSystem", int_constant<0>},
    {"vbFirstJan1", int_constant<1>},
    {"vbFirstFourDays", int_constant<2>},
    {"vbFirstFullWeek", int_constant<3>},
    // Date formats
    {"vbGeneralDate", int_constant<0>},
    {"vbLongDate", int_constant<1>},
    {"vbShortDate", int_constant<2>},
    {"vbLongTime", int_constant<3>},
    {"vbShortTime", int_constant<4>},
    // Tristate
    {"vbTrue", int_constant<-1>},
    {"vbFalse", int_constant<0>},
    {"vbUseDefault", int_constant<-2>},
    // Errors
    {"vbObjectError", long_constant<-2147221504>},
    // Message box buttons, icons, defaults, modality and answers
    {"vbOKOnly", int_constant<0>},
    {"vbOKCancel", int_constant<1>},
    {"vbAbortRetryIgnore", int_constant<2>},
    {"vbYesNoCancel", int_constant<3>},
    {"vbYesNo", int_constant<4>},
    {"vbRetryCancel", int_constant<5>},
    {"vbCritical", int_constant<16>},
    {"vbQuestion", int_constant<32>},
    {"vbExclamation", int_constant<48>},
    {"vbInformation", int_constant<64>},
    {"vbDefaultButton1", int_constant<0>},
    {"vbDefaultButton2", int_constant<256>},
    {"vbDefaultButton3", int_constant<512>},
    {"vbDefaultButton4", int_constant<768>},
    {"vbApplicationModal", int_constant<0>},
    {"vbSystemModal", int_constant<4096>},
    {"vbMsgBoxHelpButton", int_constant<16384>},
    {"vbMsgBoxSetForeground", long_constant<65536>},
    {"vbMsgBoxRight", long_constant<524288>},
    {"vbMsgBoxRtlReading", long_constant<1048576>},
    {"vbOK", int_constant<1>},
    {"vbCancel", int_constant<2>},
    {"vbAbort", int_constant<3>},
    {"vbRetry", int_constant<4>},
    {"vbIgnore", int_constant<5>},
    {"vbYes", int_constant<6>},
    {"vbNo", int_constant<7>},
    // Colours
    {"vbBlack", long_constant<0x000000>},
    {"vbRed", long_constant<0x0000FF>},
    {"vbGreen", long_constant<0x00FF00>},
    {"vbYellow", long_constant<0x00FFFF>},
    {"vbBlue", long_constant<0xFF0000>},
    {"vbMagenta", long_constant<0xFF00FF>},
    {"vbCyan", long_constant<0xFFFF00>},
    {"vbWhite", long_constant<0xFFFFFF>},
};

}  // namespace

std::span<const BuiltinConstant> builtin_constants() { return kConstants; }

}  // namespace script
