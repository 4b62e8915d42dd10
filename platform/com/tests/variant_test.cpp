#include "platform/com/variant.h"

#include "platform/locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace platform::com {
namespace {

using V = Variant;

class Coercion : public ::testing::Test {
 protected:
  void SetUp() override { set_current_locale(Locale{}); }
  void TearDown() override { set_current_locale(Locale{}); }
};

double date(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  double ole = 0;
  EXPECT_TRUE(date_from_parts({y, m, d, h, mi, s}, &ole));
  return ole;
}

// A coercion that must succeed, given as the expected result.
struct Ok {
  const char* name;
  V from;
  VarType to;
  V expect;
};

TEST_F(Coercion, TableOfSuccessfulConversions) {
  const Ok cases[] = {
      // Empty is 0, "", False and day 0.
      {"empty to i4", V(), VarType::I4, V::from_i4(0)},
      {"empty to string", V(), VarType::String, V::from_string("")},
      {"empty to bool", V(), VarType::Bool, V::from_bool(false)},
      {"empty to date", V(), VarType::Date, V::from_date(0)},
      {"null stays null", V::null(), VarType::Null, V::null()},
      // Integers round half to even.
      {"2.5 to i2", V::from_r8(2.5), VarType::I2, V::from_i2(2)},
      {"3.5 to i2", V::from_r8(3.5), VarType::I2, V::from_i2(4)},
      {"-2.5 to i4", V::from_r8(-2.5), VarType::I4, V::from_i4(-2)},
      {"-32768.5 to i2", V::from_r8(-32768.5), VarType::I2, V::from_i2(-32768)},
      {"255.4 to ui1", V::from_r8(255.4), VarType::UI1, V::from_ui1(255)},
      {"currency 1.5 to i4", V::from_currency({15000}), VarType::I4, V::from_i4(2)},
      {"currency 2.5 to i4", V::from_currency({25000}), VarType::I4, V::from_i4(2)},
      {"currency -2.5 to i4", V::from_currency({-25000}), VarType::I4, V::from_i4(-2)},
      {"true to i2", V::from_bool(true), VarType::I2, V::from_i2(-1)},
      {"true to ui1", V::from_bool(true), VarType::UI1, V::from_ui1(255)},
      {"date to i4", V::from_date(date(2000, 1, 1, 12)), VarType::I4, V::from_i4(36526)},
      // Text to number.
      {"blanks and sign", V::from_string("  -12  "), VarType::I4, V::from_i4(-12)},
      {"plus sign", V::from_string("+7"), VarType::I2, V::from_i2(7)},
      {"trailing minus", V::from_string("5-"), VarType::I4, V::from_i4(-5)},
      {"parentheses", V::from_string("(5)"), VarType::I4, V::from_i4(-5)},
      {"thousands", V::from_string("1,234,567"), VarType::I4, V::from_i4(1234567)},
      {"decimal text", V::from_string("1.5"), VarType::R8, V::from_r8(1.5)},
      {"leading decimal", V::from_string(".25"), VarType::R8, V::from_r8(0.25)},
      {"exponent", V::from_string("1.5E3"), VarType::R8, V::from_r8(1500)},
      {"negative exponent", V::from_string("25e-1"), VarType::R8, V::from_r8(2.5)},
      {"currency symbol", V::from_string("$12.50"), VarType::Currency, V::from_currency({125000})},
      {"text 2.5 to i4 exact", V::from_string("2.5"), VarType::I4, V::from_i4(2)},
      {"text just above half", V::from_string("2.50000000000000000001"), VarType::I4, V::from_i4(3)},
      {"hex", V::from_string("&HFF"), VarType::I4, V::from_i4(255)},
      {"hex fills an integer", V::from_string("&HFFFF"), VarType::I2, V::from_i2(-1)},
      {"hex long", V::from_string("&hFFFF"), VarType::I4, V::from_i4(65535)},
      {"hex long -1", V::from_string("&HFFFFFFFF"), VarType::I4, V::from_i4(-1)},
      {"octal", V::from_string(" &O17 "), VarType::I2, V::from_i2(15)},
      {"hex to double", V::from_string("&H10"), VarType::R8, V::from_r8(16)},
      {"hex to currency", V::from_string("&HFFFF"), VarType::Currency, V::from_currency({-10000})},
      // Numbers to text.
      {"double", V::from_r8(1.5), VarType::String, V::from_string("1.5")},
      {"double 15 digits", V::from_r8(0.1 + 0.2), VarType::String, V::from_string("0.3")},
      {"third", V::from_r8(1.0 / 3), VarType::String, V::from_string("0.333333333333333")},
      {"big", V::from_r8(1e20), VarType::String, V::from_string("1E+20")},
      {"15 digits stay", V::from_r8(123456789012345.0), VarType::String, V::from_string("123456789012345")},
      {"16 digits", V::from_r8(1234567890123456.0), VarType::String, V::from_string("1.23456789012346E+15")},
      {"small", V::from_r8(0.00001), VarType::String, V::from_string("1E-05")},
      {"0.0001", V::from_r8(0.0001), VarType::String, V::from_string("0.0001")},
      {"negative zero", V::from_r8(-0.0), VarType::String, V::from_string("0")},
      {"single", V::from_r4(0.1f), VarType::String, V::from_string("0.1")},
      {"integer", V::from_i2(-32768), VarType::String, V::from_string("-32768")},
      {"currency text", V::from_currency({-15000}), VarType::String, V::from_string("-1.5")},
      {"currency whole", V::from_currency({1000000}), VarType::String, V::from_string("100")},
      {"true text", V::from_bool(true), VarType::String, V::from_string("True")},
      {"false text", V::from_bool(false), VarType::String, V::from_string("False")},
      // Booleans.
      {"text true any case", V::from_string(" tRUe "), VarType::Bool, V::from_bool(true)},
      {"text false", V::from_string("FALSE"), VarType::Bool, V::from_bool(false)},
      {"text number", V::from_string("0.5"), VarType::Bool, V::from_bool(true)},
      {"text zero", V::from_string("0"), VarType::Bool, V::from_bool(false)},
      {"number nonzero", V::from_r8(-0.1), VarType::Bool, V::from_bool(true)},
      {"bool to double", V::from_bool(true), VarType::R8, V::from_r8(-1)},
      // Currency: banker's rounding at the fourth place.
      {"cur half even down", V::from_r8(0.00125), VarType::Currency, V::from_currency({12})},
      {"cur text half even", V::from_string("1.00005"), VarType::Currency, V::from_currency({10000})},
      {"cur text half odd", V::from_string("1.00015"), VarType::Currency, V::from_currency({10002})},
      {"cur to double", V::from_currency({12345}), VarType::R8, V::from_r8(1.2345)},
      {"i4 to cur", V::from_i4(-3), VarType::Currency, V::from_currency({-30000})},
      // Dates to text: date only, time only, both.
      {"date only", V::from_date(date(2020, 3, 5)), VarType::String, V::from_string("3/5/2020")},
      {"time only", V::from_date(date(1899, 12, 30, 15, 4, 5)), VarType::String, V::from_string("3:04:05 PM")},
      {"midnight day 0", V::from_date(0), VarType::String, V::from_string("12:00:00 AM")},
      {"both", V::from_date(date(2020, 12, 31, 0, 0, 1)), VarType::String, V::from_string("12/31/2020 12:00:01 AM")},
      {"negative date with time", V::from_date(-1.25), VarType::String, V::from_string("12/29/1899 6:00:00 AM")},
      {"year 100", V::from_date(date(100, 1, 1)), VarType::String, V::from_string("1/1/100")},
      // Text to date.
      {"m/d/y", V::from_string("3/5/2020"), VarType::Date, V::from_date(date(2020, 3, 5))},
      {"month over 12 swaps", V::from_string("13/1/2020"), VarType::Date, V::from_date(date(2020, 1, 13))},
      {"iso", V::from_string("2020-03-05"), VarType::Date, V::from_date(date(2020, 3, 5))},
      {"two-digit year 29", V::from_string("1/2/29"), VarType::Date, V::from_date(date(2029, 1, 2))},
      {"two-digit year 30", V::from_string("1/2/30"), VarType::Date, V::from_date(date(1930, 1, 2))},
      {"month name", V::from_string("March 5, 2020"), VarType::Date, V::from_date(date(2020, 3, 5))},
      {"day month-name year", V::from_string("5 mar 2020"), VarType::Date, V::from_date(date(2020, 3, 5))},
      {"long date", V::from_string("Thursday, March 5, 2020"), VarType::Date, V::from_date(date(2020, 3, 5))},
      {"with pm time", V::from_string("3/5/2020 3:04:05 PM"), VarType::Date, V::from_date(date(2020, 3, 5, 15, 4, 5))},
      {"12 am", V::from_string("1/1/2000 12:30 am"), VarType::Date, V::from_date(date(2000, 1, 1, 0, 30))},
      {"12 pm", V::from_string("12:00 PM"), VarType::Date, V::from_date(0.5)},
      {"hour with pm", V::from_string("3 PM"), VarType::Date, V::from_date(date(1899, 12, 30, 15))},
      {"24h time", V::from_string("23:59:59"), VarType::Date, V::from_date(date(1899, 12, 30, 23, 59, 59))},
      {"month and year", V::from_string("12/2020"), VarType::Date, V::from_date(date(2020, 12, 1))},
      {"number to date", V::from_i4(36526), VarType::Date, V::from_date(36526)},
      // Variant keeps the value; a reference is followed.
      {"to variant", V::from_i2(3), VarType::Variant, V::from_i2(3)},
  };
  for (const Ok& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const V got = change_type(c.from, c.to);
      EXPECT_EQ(got.vt(), c.expect.vt());
      if (c.to == VarType::String) EXPECT_EQ(got.as_string(), c.expect.as_string());
      else if (c.to == VarType::R8) EXPECT_DOUBLE_EQ(got.as_r8(), c.expect.as_r8());
      else if (c.to == VarType::Date) EXPECT_NEAR(got.as_date(), c.expect.as_date(), 1e-9);
      else if (c.to == VarType::Currency) EXPECT_EQ(got.as_currency().scaled, c.expect.as_currency().scaled);
      else EXPECT_TRUE(got == c.expect);
    } catch (const VariantError& e) {
      ADD_FAILURE() << "failed with " << e.what();
    }
  }
}

struct Fails {
  const char* name;
  V from;
  VarType to;
  HRESULT code;
};

TEST_F(Coercion, TableOfFailures) {
  const Fails cases[] = {
      {"null to i4", V::null(), VarType::I4, DISP_E_TYPEMISMATCH},
      {"null to string", V::null(), VarType::String, DISP_E_TYPEMISMATCH},
      {"null to bool", V::null(), VarType::Bool, DISP_E_TYPEMISMATCH},
      {"empty text", V::from_string(""), VarType::I4, DISP_E_TYPEMISMATCH},
      {"blank text", V::from_string("   "), VarType::R8, DISP_E_TYPEMISMATCH},
      {"letters", V::from_string("12abc"), VarType::I4, DISP_E_TYPEMISMATCH},
      {"two signs", V::from_string("-5-"), VarType::I4, DISP_E_TYPEMISMATCH},
      {"two decimals", V::from_string("1.2.3"), VarType::R8, DISP_E_TYPEMISMATCH},
      {"lone exponent", V::from_string("1e"), VarType::R8, DISP_E_TYPEMISMATCH},
      {"bad hex", V::from_string("&HG"), VarType::I4, DISP_E_TYPEMISMATCH},
      {"bad octal", V::from_string("&O8"), VarType::I4, DISP_E_TYPEMISMATCH},
      {"unclosed parenthesis", V::from_string("(5"), VarType::I4, DISP_E_TYPEMISMATCH},
      {"word to bool", V::from_string("yes"), VarType::Bool, DISP_E_TYPEMISMATCH},
      {"i2 overflow", V::from_i4(32768), VarType::I2, DISP_E_OVERFLOW},
      {"i2 overflow rounding", V::from_r8(32767.5), VarType::I2, DISP_E_OVERFLOW},
      {"ui1 negative", V::from_i2(-1), VarType::UI1, DISP_E_OVERFLOW},
      {"ui1 text 256", V::from_string("256"), VarType::UI1, DISP_E_OVERFLOW},
      {"i4 overflow text", V::from_string("2147483648"), VarType::I4, DISP_E_OVERFLOW},
      {"hex beyond i2", V::from_string("&H10000"), VarType::I2, DISP_E_OVERFLOW},
      {"i4 from huge double", V::from_r8(1e10), VarType::I4, DISP_E_OVERFLOW},
      {"nan", V::from_r8(std::nan("")), VarType::I4, DISP_E_OVERFLOW},
      {"r8 overflow text", V::from_string("1e400"), VarType::R8, DISP_E_OVERFLOW},
      {"r4 overflow", V::from_r8(1e39), VarType::R4, DISP_E_OVERFLOW},
      {"currency overflow", V::from_r8(1e15), VarType::Currency, DISP_E_OVERFLOW},
      {"currency text overflow", V::from_string("922337203685478"), VarType::Currency, DISP_E_OVERFLOW},
      {"currency hex overflow", V::from_string("&HFFFFFFFFFFFFFFFF"), VarType::Currency, DISP_E_OVERFLOW},
      {"date past 9999", V::from_r8(2958466.0), VarType::Date, DISP_E_OVERFLOW},
      {"date before 100", V::from_r8(-657435.0), VarType::Date, DISP_E_OVERFLOW},
      {"bad date text", V::from_string("2/30/2020"), VarType::Date, DISP_E_TYPEMISMATCH},
      {"date words", V::from_string("soon"), VarType::Date, DISP_E_TYPEMISMATCH},
      {"bad time", V::from_string("25:00"), VarType::Date, DISP_E_TYPEMISMATCH},
      {"pm over 12", V::from_string("13:00 PM"), VarType::Date, DISP_E_TYPEMISMATCH},
      {"lone number is no date", V::from_string("5"), VarType::Date, DISP_E_TYPEMISMATCH},
      {"error to i4", V::missing(), VarType::I4, DISP_E_TYPEMISMATCH},
      {"nothing to string", V::from_dispatch(nullptr), VarType::String, E_POINTER},
      {"array to string", V::from_array(SafeArray::vector({V::from_i2(1)})), VarType::String, DISP_E_TYPEMISMATCH},
      {"string to object", V::from_string("x"), VarType::Dispatch, DISP_E_TYPEMISMATCH},
  };
  for (const Fails& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const V got = change_type(c.from, c.to);
      ADD_FAILURE() << "succeeded with vt " << got.vt();
    } catch (const VariantError& e) {
      EXPECT_EQ(e.code(), c.code) << e.what();
    }
  }
}

TEST_F(Coercion, LocaleSeparatorsAndDateOrder) {
  Locale de;
  de.name = "de-DE";
  de.decimal = ",";
  de.thousands = ".";
  de.short_date = "dd.MM.yyyy";
  de.time_format = "HH:mm:ss";
  set_current_locale(de);
  EXPECT_DOUBLE_EQ(to_r8(V::from_string("1.234,5")), 1234.5);
  EXPECT_EQ(to_string(V::from_r8(-1234.5)), "-1234,5");
  EXPECT_EQ(to_string(V::from_currency({12500})), "1,25");
  EXPECT_EQ(to_string(V::from_date(date(2020, 3, 5, 15, 4, 5))), "05.03.2020 15:04:05");
  EXPECT_NEAR(to_date(V::from_string("5.3.2020")), date(2020, 3, 5), 1e-9);
  const DateParts p = date_to_parts(to_date(V::from_string("5/3")));
  EXPECT_EQ(p.day, 5);
  EXPECT_EQ(p.month, 3);
}

TEST_F(Coercion, DateHelpersRoundTripAndValidate) {
  for (const DateParts p : {DateParts{100, 1, 1, 0, 0, 0}, DateParts{1899, 12, 29, 6, 0, 0},
                            DateParts{2000, 2, 29, 23, 59, 59}, DateParts{9999, 12, 31, 23, 59, 59}}) {
    double ole = 0;
    ASSERT_TRUE(date_from_parts(p, &ole));
    const DateParts q = date_to_parts(ole);
    EXPECT_EQ(std::tie(p.year, p.month, p.day, p.hour, p.minute, p.second),
              std::tie(q.year, q.month, q.day, q.hour, q.minute, q.second));
  }
  double ole = 0;
  EXPECT_TRUE(date_from_parts({1899, 12, 29, 6, 0, 0}, &ole));
  EXPECT_DOUBLE_EQ(ole, -1.25);
  EXPECT_FALSE(date_from_parts({1900, 2, 29}, nullptr));
  EXPECT_FALSE(date_from_parts({99, 1, 1}, nullptr));
  EXPECT_FALSE(date_from_parts({2000, 1, 1, 24, 0, 0}, nullptr));
  // 23:59:59.9 rounds into the next day.
  const DateParts r = date_to_parts(date(2020, 12, 31) + 86399.9 / 86400);
  EXPECT_EQ(r.year, 2021);
  EXPECT_EQ(r.month, 1);
  EXPECT_EQ(r.day, 1);
}

// An object whose default member answers a value.
class ValueObject : public IDispatch {
 public:
  explicit ValueObject(V value, HRESULT hr = S_OK) : value_(std::move(value)), hr_(hr) {}
  HRESULT query_interface(const Guid& iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      add_ref();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  std::uint32_t add_ref() override { return ++refs_; }
  std::uint32_t release() override { return --refs_; }
  HRESULT get_id_of_name(std::string_view, DispId*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT invoke(DispId id, InvokeKind kind, std::span<V> args, V* result) override {
    if (id != DISPID_VALUE || kind != InvokeKind::PropertyGet || !args.empty()) return DISP_E_MEMBERNOTFOUND;
    if (failed(hr_)) return hr_;
    *result = value_;
    return S_OK;
  }
  int refs_ = 1;

 private:
  V value_;
  HRESULT hr_;
};

TEST_F(Coercion, ObjectsCoerceThroughTheirDefaultMember) {
  ValueObject obj(V::from_string("42"));
  const V v = V::from_dispatch(ComPtr<IDispatch>(&obj));
  EXPECT_EQ(to_i4(v), 42);
  EXPECT_EQ(change_type(v, VarType::R8).as_r8(), 42.0);
  ValueObject none(V(), DISP_E_MEMBERNOTFOUND);
  try {
    (void)to_string(V::from_dispatch(ComPtr<IDispatch>(&none)));
    ADD_FAILURE();
  } catch (const VariantError& e) {
    EXPECT_EQ(e.code(), DISP_E_MEMBERNOTFOUND);
  }
  EXPECT_EQ(change_type(v, VarType::Dispatch).as_dispatch().get(), &obj);
}

TEST(VariantValue, ReferencesArraysAndTypes) {
  V target = V::from_i4(1);
  V ref = V::by_ref(&target);
  V ref2 = V::by_ref(&ref);
  EXPECT_EQ(ref.vt(), std::uint16_t(VarType::I4) | kVtByRef);
  EXPECT_EQ(ref2.type(), VarType::I4);
  ref2.deref() = V::from_string("x");
  EXPECT_EQ(target.as_string(), "x");
  EXPECT_THROW((void)target.as_i4(), VariantError);
  EXPECT_TRUE(V::missing().is_missing());
  EXPECT_TRUE(V::from_dispatch(nullptr).is_object());

  // Arrays are values: a write to a copy leaves the original alone.
  const std::int32_t i1[] = {1};
  V a = V::from_array(SafeArray::vector({V::from_i2(1), V::from_i2(2)}));
  V b = a;
  b.as_array_mut().at(i1) = V::from_i2(9);
  EXPECT_EQ(a.as_array().at(i1).as_i2(), 2);
  EXPECT_EQ(b.as_array().at(i1).as_i2(), 9);
  EXPECT_EQ(a.vt(), kVtArray | std::uint16_t(VarType::Variant));

  // Column-major, bounds checked, ReDim Preserve keeps indices.
  auto grid = std::make_shared<SafeArray>(VarType::I4, std::vector<SafeArray::Bound>{{1, 2}, {0, 2}});
  const std::int32_t i10[] = {1, 0}, i21[] = {2, 1}, i30[] = {3, 0}, i12[] = {1, 2};
  grid->at(i10) = V::from_i4(10);
  grid->at(i21) = V::from_i4(21);
  EXPECT_EQ(grid->data()[0].as_i4(), 10);
  EXPECT_EQ(grid->data()[3].as_i4(), 21);
  EXPECT_EQ(grid->data()[1].as_i4(), 0);  // typed elements start at their zero
  EXPECT_THROW((void)grid->at(i30), VariantError);
  EXPECT_THROW((void)grid->at(i1), VariantError);
  grid->resize_last(3);
  EXPECT_EQ(grid->at(i21).as_i4(), 21);
  EXPECT_EQ(grid->at(i12).as_i4(), 0);
  EXPECT_THROW(SafeArray(VarType::Variant, {{0, 0xFFFFFFFFu}, {0, 0xFFFFFFFFu}, {0, 0xFFFFFFFFu}}), VariantError);

  // Typed vectors coerce their elements.
  auto typed = SafeArray::vector({V::from_string("5")}, VarType::I2);
  EXPECT_EQ(typed->data()[0].as_i2(), 5);
}

}  // namespace
}  // namespace platform::com
