// The Win32-shaped calls on a machine of their own.
#include "platform/registry/registry.h"

#include "platform/machine.h"
#include "test_machine.h"
#include "platform/tests/wine_prefix.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using testing::TestMachine;

RegKey create(const RegKey& parent, std::string_view path) {
  RegKey k;
  EXPECT_EQ(reg_create_key(parent, path, kKeyAllAccess, k), kErrorSuccess) << path << ": " << reg_error_detail();
  return k;
}

std::vector<std::string> subkeys(const RegKey& k) {
  std::vector<std::string> names;
  EXPECT_EQ(reg_enum_key_names(k, names), kErrorSuccess);
  return names;
}

TEST(Registry, CreateSetQueryAndReadBackInAFreshProcessState) {
  TestMachine m;
  bool created = false;
  RegKey k;
  ASSERT_EQ(reg_create_key(HKEY_CURRENT_USER, "Software\\Velmora Systems\\Test", kKeyAllAccess, k, &created), kErrorSuccess);
  EXPECT_TRUE(created);
  ASSERT_EQ(reg_set_value(k, "Text", RegValue::from_string("Grüße \"quoted\" \\ back")), kErrorSuccess);
  ASSERT_EQ(reg_set_value(k, "Count", RegValue::from_dword(0xFFFFFFFFu)), kErrorSuccess);
  ASSERT_EQ(reg_set_value(k, "List", RegValue::from_multi_string({"a", "", "c"})), kErrorSuccess);
  ASSERT_EQ(reg_set_value(k, "", RegValue::from_string("%SystemRoot%", kRegExpandSz)), kErrorSuccess);
  const std::vector<std::uint8_t> bytes = {0, 1, 0xFE, 0xFF};
  ASSERT_EQ(reg_set_value(k, "Bin", kRegBinary, bytes), kErrorSuccess);
  ASSERT_EQ(reg_set_value(k, "Odd", 0x12345, bytes), kErrorSuccess);

  reg_reset_cache();  // everything below comes from the file
  RegKey again;
  ASSERT_EQ(reg_create_key(HKEY_CURRENT_USER, "SOFTWARE\\velmora systems\\TEST", kKeyRead, again, &created), kErrorSuccess);
  EXPECT_FALSE(created);
  EXPECT_EQ(again.path(), "HKEY_CURRENT_USER\\Software\\Velmora Systems\\Test");
  RegValue v;
  ASSERT_EQ(reg_query_value(again, "TEXT", v), kErrorSuccess);
  EXPECT_EQ(v.type, kRegSz);
  EXPECT_EQ(v.as_string(), "Grüße \"quoted\" \\ back");
  EXPECT_EQ(v.data.size() % 2, 0u);
  EXPECT_EQ(v.data.back(), 0);  // stored with its terminator
  ASSERT_EQ(reg_query_value(again, "count", v), kErrorSuccess);
  EXPECT_EQ(v.as_dword(), 0xFFFFFFFFu);
  ASSERT_EQ(reg_query_value(again, "list", v), kErrorSuccess);
  EXPECT_EQ(v.type, kRegMultiSz);
  EXPECT_EQ(v.as_multi_string(), (std::vector<std::string>{"a"}));  // an empty string ends the list
  ASSERT_EQ(reg_query_value(again, "", v), kErrorSuccess);
  EXPECT_EQ(v.type, kRegExpandSz);
  EXPECT_EQ(v.as_string(), "%SystemRoot%");
  ASSERT_EQ(reg_query_value(again, "bin", v), kErrorSuccess);
  EXPECT_EQ(v, (RegValue{kRegBinary, bytes}));
  ASSERT_EQ(reg_query_value(again, "odd", v), kErrorSuccess);
  EXPECT_EQ(v, (RegValue{0x12345, bytes}));
  EXPECT_EQ(reg_query_value(again, "missing", v), kErrorFileNotFound);
}

TEST(Registry, NamesIgnoreCaseWithUnicodeFoldingAndKeepTheirSpelling) {
  TestMachine m;
  RegKey k = create(HKEY_CURRENT_USER, "Software\\Ärger\\ΣΊΣΥΦΟΣ");
  RegKey same;
  ASSERT_EQ(reg_open_key(HKEY_CURRENT_USER, "software\\ärger\\σίσυφος", kKeyRead, same), kErrorSuccess);
  EXPECT_EQ(same.path(), "HKEY_CURRENT_USER\\Software\\Ärger\\ΣΊΣΥΦΟΣ");
  ASSERT_EQ(reg_set_value(k, "Größe", RegValue::from_dword(1)), kErrorSuccess);
  ASSERT_EQ(reg_set_value(k, "GRÖßE", RegValue::from_dword(2)), kErrorSuccess);
  std::vector<std::string> names;
  ASSERT_EQ(reg_enum_value_names(k, names), kErrorSuccess);
  EXPECT_EQ(names, (std::vector<std::string>{"Größe"}));
  RegValue v;
  ASSERT_EQ(reg_query_value(same, "größe", v), kErrorSuccess);
  EXPECT_EQ(v.as_dword(), 2u);
}

TEST(Registry, EnumeratesKeysByUpperCasedNameAndValuesInCreationOrder) {
  TestMachine m;
  RegKey k = create(HKEY_LOCAL_MACHINE, "Software\\Order");
  for (const char* n : {"b", "_under", "A", "Zeta", "a1", "ä"}) create(k, n);
  EXPECT_EQ(subkeys(k), (std::vector<std::string>{"A", "a1", "b", "Zeta", "_under", "ä"}));
  for (const char* n : {"z", "a", "M"}) ASSERT_EQ(reg_set_value(k, n, RegValue::from_dword(0)), kErrorSuccess);
  std::string name;
  RegValue v;
  std::vector<std::string> seen;
  for (std::uint32_t i = 0;; ++i) {
    const RegError e = reg_enum_value(k, i, name, &v);
    if (e == kErrorNoMoreItems) break;
    ASSERT_EQ(e, kErrorSuccess);
    seen.push_back(name);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"z", "a", "M"}));
  ASSERT_EQ(reg_enum_key(k, 0, name), kErrorSuccess);
  EXPECT_EQ(name, "A");
  EXPECT_EQ(reg_enum_key(k, 6, name), kErrorNoMoreItems);

  RegKeyInfo info;
  ASSERT_EQ(reg_query_info_key(k, info), kErrorSuccess);
  EXPECT_EQ(info.subkeys, 6u);
  EXPECT_EQ(info.max_subkey_length, 6u);
  EXPECT_EQ(info.values, 3u);
  EXPECT_EQ(info.max_value_data_length, 4u);
  EXPECT_GT(info.last_write_time, 0u);
}

TEST(Registry, DeletesValuesAndKeysAsWindowsDoes) {
  TestMachine m;
  RegKey parent = create(HKEY_CURRENT_USER, "Software\\Del");
  RegKey child = create(parent, "Child\\Grandchild");
  ASSERT_EQ(reg_set_value(parent, "v", RegValue::from_dword(1)), kErrorSuccess);
  EXPECT_EQ(reg_delete_value(parent, "V"), kErrorSuccess);
  EXPECT_EQ(reg_delete_value(parent, "V"), kErrorFileNotFound);
  EXPECT_EQ(reg_delete_key(parent, "child"), kErrorAccessDenied);  // it has a subkey
  EXPECT_EQ(reg_delete_key(parent, "Child\\Grandchild"), kErrorSuccess);
  // A handle on a deleted key sees it deleted.
  RegValue v;
  EXPECT_EQ(reg_query_value(child, "x", v), kErrorKeyDeleted);
  EXPECT_EQ(reg_set_value(child, "x", RegValue::from_dword(1)), kErrorKeyDeleted);
  EXPECT_EQ(reg_delete_key(parent, "Child"), kErrorSuccess);
  EXPECT_EQ(reg_delete_key(parent, "Child"), kErrorFileNotFound);
  EXPECT_TRUE(subkeys(parent).empty());
  reg_reset_cache();
  RegKey gone;
  EXPECT_EQ(reg_open_key(HKEY_CURRENT_USER, "Software\\Del\\Child", kKeyRead, gone), kErrorFileNotFound);
  RegKey kept;
  EXPECT_EQ(reg_open_key(HKEY_CURRENT_USER, "Software\\Del", kKeyRead, kept), kErrorSuccess);  // an empty key stays
}

TEST(Registry, HandlesKeepTheirAccessRights) {
  TestMachine m;
  create(HKEY_CURRENT_USER, "Software\\Rights");
  RegKey ro;
  ASSERT_EQ(reg_open_key(HKEY_CURRENT_USER, "Software\\Rights", kKeyRead, ro), kErrorSuccess);
  EXPECT_EQ(reg_set_value(ro, "x", RegValue::from_dword(1)), kErrorAccessDenied);
  EXPECT_EQ(reg_delete_value(ro, "x"), kErrorAccessDenied);
  RegKey wo;
  ASSERT_EQ(reg_open_key(HKEY_CURRENT_USER, "Software\\Rights", kKeySetValue, wo), kErrorSuccess);
  EXPECT_EQ(reg_set_value(wo, "x", RegValue::from_dword(1)), kErrorSuccess);
  RegValue v;
  EXPECT_EQ(reg_query_value(wo, "x", v), kErrorAccessDenied);
  EXPECT_EQ(reg_query_value(ro, "x", v), kErrorSuccess);
  RegKey closed;
  EXPECT_EQ(reg_query_value(closed, "x", v), kErrorInvalidHandle);
  EXPECT_EQ(reg_flush(ro), kErrorSuccess);
}

TEST(Registry, RefusesKeyNamesWindowsRefuses) {
  TestMachine m;
  RegKey k;
  EXPECT_EQ(reg_create_key(HKEY_CURRENT_USER, "Software\\" + std::string(256, 'x'), kKeyAllAccess, k), kErrorInvalidParameter);
  EXPECT_EQ(reg_create_key(HKEY_CURRENT_USER, "Software\\" + std::string(255, 'x'), kKeyAllAccess, k), kErrorSuccess);
  EXPECT_EQ(reg_set_value(k, std::string(16384, 'v'), RegValue::from_dword(1)), kErrorInvalidParameter);
  EXPECT_EQ(reg_set_value(k, std::string_view("a\0b", 3), RegValue::from_dword(1)), kErrorInvalidParameter);
  RegKey nul;
  EXPECT_EQ(reg_create_key(HKEY_CURRENT_USER, std::string_view("Software\\a\0b", 13), kKeyAllAccess, nul), kErrorInvalidParameter);
}

TEST(Registry, PredefinedRootsAndAliases) {
  TestMachine m;
  // HKEY_CLASSES_ROOT is HKLM\Software\Classes, made on first use.
  RegKey clsid = create(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-000000000001}\\InprocServer32");
  ASSERT_EQ(reg_set_value(clsid, "", RegValue::from_string("C:\\x.dll")), kErrorSuccess);
  RegKey via_hklm;
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{00000000-0000-0000-0000-000000000001}\\InprocServer32",
                         kKeyRead, via_hklm),
            kErrorSuccess);
  RegValue v;
  ASSERT_EQ(reg_query_value(via_hklm, "", v), kErrorSuccess);
  EXPECT_EQ(v.as_string(), "C:\\x.dll");
  EXPECT_EQ(clsid.path(), "HKEY_CLASSES_ROOT\\CLSID\\{00000000-0000-0000-0000-000000000001}\\InprocServer32");

  // HKEY_USERS: .Default is userdef.reg, the user's SID is HKEY_CURRENT_USER.
  create(HKEY_CURRENT_USER, "Software\\Mine");
  EXPECT_EQ(subkeys(HKEY_USERS), (std::vector<std::string>{".Default", "S-1-5-21-0-0-0-1000"}));
  RegKey mine;
  EXPECT_EQ(reg_open_key(HKEY_USERS, "s-1-5-21-0-0-0-1000\\Software\\Mine", kKeyRead, mine), kErrorSuccess);
  RegKey def = create(HKEY_USERS, ".Default\\Control Panel");
  EXPECT_TRUE(std::filesystem::exists(m.root() / "userdef.reg"));
  EXPECT_NE(m.read("userdef.reg").find("[Control Panel]"), std::string::npos);
  RegKey bad;
  EXPECT_EQ(reg_create_key(HKEY_USERS, "Nobody", kKeyAllAccess, bad), kErrorAccessDenied);
  EXPECT_EQ(reg_set_value(HKEY_USERS, "x", RegValue::from_dword(1)), kErrorAccessDenied);
}

TEST(Registry, UserSidComesFromTheUserHive) {
  TNP_NEED_WINE_PREFIX();
  TestMachine m;
  m.copy_wine_prefix();
  const auto users = subkeys(HKEY_USERS);
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[1], "S-1-5-21-0-0-0-1000");
  RegKey env;
  EXPECT_EQ(reg_open_key(HKEY_USERS, users[1] + "\\Environment", kKeyRead, env), kErrorSuccess);
}

TEST(Registry, FollowsLinkKeys) {
  TNP_NEED_WINE_PREFIX();
  TestMachine m;
  m.copy_wine_prefix();
  // Wine's Wow6432Node\AppId is a link to Software\Classes\AppId.
  RegKey link;
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Software\\Classes\\Wow6432Node\\AppId", kKeyRead, link), kErrorSuccess);
  EXPECT_EQ(link.path(), "HKEY_LOCAL_MACHINE\\Software\\Classes\\AppID");
  // A link is followed whatever comes after it, and written through.
  const std::string profiles = "Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\TnpTest";
  RegKey through = create(HKEY_LOCAL_MACHINE, "Software\\Wow6432Node\\" + profiles);
  EXPECT_EQ(through.path(), "HKEY_LOCAL_MACHINE\\Software\\" + profiles);
  RegKey direct;
  EXPECT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Software\\" + profiles, kKeyRead, direct), kErrorSuccess);
  RegKey fonts;
  ASSERT_EQ(reg_open_key(HKEY_CURRENT_CONFIG, "Software\\Fonts", kKeyRead, fonts), kErrorSuccess);
  RegValue v;
  EXPECT_EQ(reg_query_value(fonts, "LogPixels", v), kErrorSuccess);
  // Deleting a link deletes the link, not its target.
  EXPECT_EQ(reg_delete_key(HKEY_LOCAL_MACHINE, "Software\\Classes\\Wow6432Node\\AppId"), kErrorSuccess);
  RegKey target;
  EXPECT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Software\\Classes\\AppId", kKeyRead, target), kErrorSuccess);
}

TEST(Registry, SwitchingMachinesSwitchesHives) {
  TestMachine a;
  create(HKEY_CURRENT_USER, "Software\\OnA");
  {
    TestMachine b;
    RegKey k;
    EXPECT_EQ(reg_open_key(HKEY_CURRENT_USER, "Software\\OnA", kKeyRead, k), kErrorFileNotFound);
  }
  Machine::set_current(a.root());
  RegKey k;
  EXPECT_EQ(reg_open_key(HKEY_CURRENT_USER, "Software\\OnA", kKeyRead, k), kErrorSuccess);
}

TEST(RegValue, Conversions) {
  EXPECT_EQ(RegValue::from_string("A").data, (std::vector<std::uint8_t>{'A', 0, 0, 0}));
  EXPECT_EQ(RegValue::from_string("😀").as_string(), "😀");
  EXPECT_EQ(RegValue::from_multi_string({}).data, (std::vector<std::uint8_t>{0, 0}));
  EXPECT_EQ(RegValue::from_multi_string({"ab", "c"}).as_multi_string(), (std::vector<std::string>{"ab", "c"}));
  EXPECT_EQ((RegValue{kRegMultiSz, {'a', 0, 0, 0, 0, 0, 'b', 0}}).as_multi_string(), (std::vector<std::string>{"a"}));
  EXPECT_EQ((RegValue{kRegMultiSz, {'a', 0, 'b', 0}}).as_multi_string(), (std::vector<std::string>{"ab"}));
  EXPECT_EQ(RegValue::from_dword(0x01020304).data, (std::vector<std::uint8_t>{4, 3, 2, 1}));
  EXPECT_EQ(RegValue::from_qword(5).as_qword(), 5u);
  EXPECT_FALSE((RegValue{kRegDword, {1, 2, 3}}).as_dword());
  EXPECT_EQ((RegValue{kRegSz, {'h', 0, 'i', 0}}).as_string(), "hi");  // no terminator stored
}

}  // namespace
}  // namespace platform
