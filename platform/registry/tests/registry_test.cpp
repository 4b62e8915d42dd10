#include "platform/registry/registry.h"

#include "test_machine.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using testing::TestMachine;

TEST(Registry, Smoke) {
  TestMachine m;
  RegKey k;
  ASSERT_EQ(reg_create_key(HKEY_CURRENT_USER, "Software\\Test", kKeyAllAccess, k), kErrorSuccess);
  ASSERT_EQ(reg_set_value(k, "Name", RegValue::from_string("hello")), kErrorSuccess);
  RegValue v;
  ASSERT_EQ(reg_query_value(k, "name", v), kErrorSuccess);
  EXPECT_EQ(v.as_string(), "hello");
  reg_reset_cache();
  RegKey k2;
  ASSERT_EQ(reg_open_key(HKEY_CURRENT_USER, "software\\TEST", kKeyRead, k2), kErrorSuccess);
  ASSERT_EQ(reg_query_value(k2, "NAME", v), kErrorSuccess);
  EXPECT_EQ(v.as_string(), "hello");
  EXPECT_EQ(k2.path(), "HKEY_CURRENT_USER\\Software\\Test");
  std::cout << m.read("user.reg");
}

}  // namespace
}  // namespace platform
