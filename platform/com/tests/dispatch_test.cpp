// One declaration, two ways in: the early-bound calls and IDispatch of the same class.
#include "platform/com/tests/counter.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform::com {
namespace {

using comtest::Counter;
using tnpComTest::ICounter;

ComPtr<ICounter> new_counter() { return make_object<Counter>(); }

ComPtr<IDispatch> as_dispatch(const ComPtr<ICounter>& c) {
  ComPtr<IDispatch> d;
  EXPECT_EQ(c->query_interface(IID_IDispatch, d.put_void()), S_OK);
  return d;
}

DispId id_of(IDispatch* d, std::string_view name) {
  DispId id = DISPID_UNKNOWN;
  EXPECT_EQ(d->get_id_of_name(name, &id), S_OK) << name;
  return id;
}

TEST(Dispatch, EarlyBoundCallsRaiseTheServersText) {
  const ComPtr<ICounter> c = new_counter();
  c->set_Value(5);
  EXPECT_EQ(c->Value(), 5);
  EXPECT_EQ(c->Add(3), 8);
  EXPECT_EQ(c->Item(2), "item 2");
  c->set_Colour(tnpComTest::colBlue);
  EXPECT_EQ(c->Colour(), tnpComTest::colBlue);
  EXPECT_EQ(c->Twin()->Value(), 8);

  try {
    c->Fail("Plugin file not found: x.nqp");
    FAIL() << "no failure";
  } catch (const ComError& e) {
    EXPECT_STREQ(e.what(), "Plugin file not found: x.nqp");
    EXPECT_TRUE(failed(e.code()));
  }
  EXPECT_FALSE(take_error_info().has_value()) << "the client took the error information";

  // A C++ exception of the class library keeps its own text; an overflow in the body too.
  try {
    (void)c->Item(9);
    FAIL();
  } catch (const ComError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (9)");
  }
  c->set_Value(INT32_MAX);
  EXPECT_THROW((void)c->Add(1), ComError);
  EXPECT_EQ(c->Value(), INT32_MAX);
}

TEST(Dispatch, FailureAfterPartialResultsReturnsOnlyTheFailure) {
  const ComPtr<ICounter> c = new_counter();
  // Raw entry: the failure code, the result untouched, the text as error information.
  std::string result = "unchanged";
  std::string partial;
  const HRESULT hr = c->raw_FillThenFail(&partial, &result);
  EXPECT_TRUE(failed(hr));
  EXPECT_EQ(result, "unchanged");
  auto info = take_error_info();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->description, "Failed after filling part of the results");
  EXPECT_EQ(info->iid, ICounter::iid());

  // Late bound: the caller's by-reference variable is not written back.
  const ComPtr<IDispatch> d = as_dispatch(c);
  Variant var = Variant::from_string("before");
  Variant args[] = {Variant::by_ref(&var)};
  Variant out = Variant::from_i4(7);
  EXPECT_TRUE(failed(d->invoke(id_of(d.get(), "FillThenFail"), InvokeKind::Method, args, &out)));
  EXPECT_EQ(var.as_string(), "before");
  EXPECT_EQ(out.as_i4(), 7);
  try {
    (void)invoke_by_name(d.get(), "fillthenfail", InvokeKind::Method, args);
    FAIL();
  } catch (const ComError& e) {
    EXPECT_STREQ(e.what(), "Failed after filling part of the results");
  }
}

TEST(Dispatch, LateBoundNamesArgumentsAndProperties) {
  const ComPtr<ICounter> c = new_counter();
  const ComPtr<IDispatch> d = as_dispatch(c);

  // Names ignore case, as VBScript's do.
  EXPECT_EQ(id_of(d.get(), "VALUE"), 1);
  EXPECT_EQ(id_of(d.get(), "fillThenFail"), 6);
  DispId id = 0;
  EXPECT_EQ(d->get_id_of_name("Missing", &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);

  Variant put[] = {Variant::from_string("41")};  // coerced to the declared int
  EXPECT_EQ(d->invoke(1, InvokeKind::PropertyPut, put, nullptr), S_OK);
  Variant one[] = {Variant::from_i2(1)};
  EXPECT_EQ(invoke_by_name(d.get(), "add", InvokeKind::Method, one).as_i4(), 42);
  EXPECT_EQ(invoke_by_name(d.get(), "Value", InvokeKind::PropertyGet).as_i4(), 42);
  EXPECT_EQ(invoke_by_name(d.get(), "Name", InvokeKind::PropertyGet).as_string(), "Counter");
  // An indexed property read with method syntax, as VBScript's obj.Item(1) does.
  Variant index[] = {Variant::from_i4(3)};
  EXPECT_EQ(invoke_by_name(d.get(), "Item", InvokeKind::Method, index).as_string(), "item 3");
  EXPECT_EQ(invoke_by_name(d.get(), "Colour", InvokeKind::PropertyGet).as_i4(), tnpComTest::colRed);

  // By-reference arguments: the callee writes through to the caller's variables.
  Variant text = Variant::from_string("abc");
  Variant number = Variant::from_i4(12);
  Variant refs[] = {Variant::by_ref(&text), Variant::by_ref(&number)};
  EXPECT_EQ(d->invoke(4, InvokeKind::Method, refs, nullptr), S_OK);
  EXPECT_EQ(text.as_string(), "12");
  EXPECT_EQ(number.as_string(), "abc");

  // An object result comes back as IDispatch and is callable in turn.
  const Variant twin = invoke_by_name(d.get(), "Twin", InvokeKind::Method);
  ASSERT_EQ(twin.type(), VarType::Dispatch);
  EXPECT_EQ(invoke_by_name(twin.as_dispatch().get(), "Value", InvokeKind::PropertyGet).as_i4(), 42);
  // The default member (DISPID_VALUE) gives an object its value.
  EXPECT_EQ(to_i4(Variant::from_dispatch(d)), 42);
}

TEST(Dispatch, PutOnlyAndIndexedProperties) {
  const auto counter = make_object<Counter>();
  const ComPtr<ICounter> c = counter;
  c->set_Label("early");
  EXPECT_EQ(counter->label(), "early");
  c->set_Slot(1, "one");
  EXPECT_EQ(c->Slot(1), "one");

  const ComPtr<IDispatch> d = as_dispatch(c);
  Variant label[] = {Variant::from_string("late")};
  EXPECT_EQ(d->invoke(11, InvokeKind::PropertyPut, label, nullptr), S_OK);
  EXPECT_EQ(counter->label(), "late");
  EXPECT_EQ(d->invoke(11, InvokeKind::PropertyGet, {}, nullptr), DISP_E_MEMBERNOTFOUND);
  // The value comes last, after the index: obj.Slot(0) = "zero".
  Variant put[] = {Variant::from_i4(0), Variant::from_string("zero")};
  EXPECT_EQ(d->invoke(12, InvokeKind::PropertyPut, put, nullptr), S_OK);
  Variant index[] = {Variant::from_i4(0)};
  EXPECT_EQ(invoke_by_name(d.get(), "slot", InvokeKind::PropertyGet, index).as_string(), "zero");
  Variant bad[] = {Variant::from_i4(5), Variant::from_string("x")};
  EXPECT_EQ(d->invoke(12, InvokeKind::PropertyPut, bad, nullptr), E_FAIL);
  EXPECT_EQ(take_error_info()->description, "Slot index out of bounds (5)");
}

TEST(Dispatch, InvokeErrors) {
  const ComPtr<IDispatch> d = as_dispatch(new_counter());
  Variant none[1];
  Variant two[] = {Variant::from_i4(1), Variant::from_i4(2)};
  Variant bad[] = {Variant::from_string("abc")};
  Variant null_arg[] = {Variant::null()};
  Variant r;
  EXPECT_EQ(d->invoke(99, InvokeKind::Method, {}, &r), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(d->invoke(3, InvokeKind::Method, {}, &r), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(d->invoke(3, InvokeKind::Method, two, &r), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(d->invoke(3, InvokeKind::Method, bad, &r), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(d->invoke(3, InvokeKind::Method, null_arg, &r), DISP_E_TYPEMISMATCH);
  Variant big[] = {Variant::from_r8(3e9)};
  EXPECT_EQ(d->invoke(3, InvokeKind::Method, big, &r), DISP_E_OVERFLOW);
  EXPECT_EQ(d->invoke(2, InvokeKind::PropertyPut, none, nullptr), DISP_E_MEMBERNOTFOUND);  // read-only
  EXPECT_EQ(d->invoke(3, InvokeKind::PropertyPut, none, nullptr), DISP_E_MEMBERNOTFOUND);  // a method
  EXPECT_TRUE(r.is_empty());

  // A failing member: its code, and its text as error information.
  Variant msg[] = {Variant::from_string("Access denied to HKLM\\X")};
  EXPECT_EQ(d->invoke(5, InvokeKind::Method, msg, &r), E_FAIL);
  auto info = take_error_info();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->description, "Access denied to HKLM\\X");
}

TEST(Dispatch, QueryInterfaceAndObjectCounts) {
  const long before = tnpComTest::server_counters().objects.load();
  {
    const ComPtr<ICounter> c = new_counter();
    EXPECT_EQ(tnpComTest::server_counters().objects.load(), before + 1);
    ComPtr<IUnknown> unk;
    EXPECT_EQ(c->query_interface(IID_IUnknown, unk.put_void()), S_OK);
    ComPtr<ICounter> again;
    EXPECT_EQ(unk->query_interface(ICounter::iid(), again.put_void()), S_OK);
    EXPECT_EQ(again.get(), c.get());
    void* hidden = reinterpret_cast<void*>(1);
    EXPECT_EQ(c->query_interface(tnpComTest::IHidden::iid(), &hidden), E_NOINTERFACE);
    EXPECT_EQ(hidden, nullptr);
    EXPECT_EQ(c->query_interface(ICounter::iid(), nullptr), E_POINTER);
  }
  EXPECT_EQ(tnpComTest::server_counters().objects.load(), before);
}

TEST(Dispatch, TypeLibraryData) {
  const TypeLibInfo& lib = tnpComTest::type_library();
  EXPECT_EQ(lib.name, "tnpComTest");
  EXPECT_EQ(lib.libid, guid("{4C3293F1-538C-4D7A-9FA2-8C4A0F7C36BC}"));
  EXPECT_EQ(lib.major, 1);
  ASSERT_EQ(lib.interfaces.size(), 2u);
  const InterfaceInfo& i = lib.interfaces[0];
  EXPECT_EQ(i.name, "ICounter");
  ASSERT_EQ(i.members.size(), 13u);
  EXPECT_EQ(i.members[4].name, "Swap");
  EXPECT_EQ(i.members[4].params.size(), 2u);
  EXPECT_TRUE(i.members[4].params[0].by_ref);
  EXPECT_EQ(i.members[1].kind, MemberKind::GetPut);
  ASSERT_EQ(lib.enums.size(), 1u);
  EXPECT_EQ(lib.enums[0].values[1].value, 16);
  const ClassInfo* hidden = lib.find_class(tnpComTest::CLSID_Hidden);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->instancing, Instancing::Internal);
  EXPECT_EQ(hidden->default_interface->name, "IHidden");
}

TEST(Guid, ParseAndFormat) {
  const auto g = Guid::parse("{a7c81ed8-c739-4f55-8bc6-857ebbd2ae2a}");
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->to_string(), "{A7C81ED8-C739-4F55-8BC6-857EBBD2AE2A}");
  EXPECT_EQ(Guid::parse("A7C81ED8-C739-4F55-8BC6-857EBBD2AE2A"), g);
  for (const char* bad : {"", "{A7C81ED8-C739-4F55-8BC6-857EBBD2AE2A", "A7C81ED8C7394F558BC6857EBBD2AE2A",
                          "{A7C81ED8-C739-4F55-8BC6-857EBBD2AE2G}", "{A7C81ED8-C739-4F55-8BC6+857EBBD2AE2A}",
                          "(A7C81ED8-C739-4F55-8BC6-857EBBD2AE2A)"})
    EXPECT_FALSE(Guid::parse(bad).has_value()) << bad;
  EXPECT_LT(guid("{00000000-0000-0000-0000-000000000001}"), guid("{00000000-0000-0000-0000-000000000002}"));
}

TEST(ErrorInfo, IsPerThread) {
  set_error_info({"main thread", {}, {}});
  std::optional<ErrorInfo> other;
  std::thread([&] { other = take_error_info(); }).join();
  EXPECT_FALSE(other.has_value());
  auto mine = take_error_info();
  ASSERT_TRUE(mine.has_value());
  EXPECT_EQ(mine->description, "main thread");
  EXPECT_FALSE(take_error_info().has_value());
}

}  // namespace
}  // namespace platform::com
