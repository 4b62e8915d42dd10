// Loaded hives: Windows "regf" files through hivex, Wine text files, the machine's mount table.
#include "platform/privileges.h"
#include "platform/registry/regf_create.h"
#include "platform/registry/registry.h"

#include "test_machine.h"
#include "platform/tests/wine_prefix.h"

#include <gtest/gtest.h>
#include <hivex.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>

namespace platform {
namespace {

using testing::TestMachine;

std::filesystem::path make_regf(const TestMachine& m, const std::string& name) {
  const auto p = m.root() / name;
  std::string error;
  EXPECT_TRUE(create_empty_regf(p, error)) << error;
  return p;
}

RegKey create(const RegKey& parent, std::string_view path) {
  RegKey k;
  EXPECT_EQ(reg_create_key(parent, path, kKeyAllAccess, k), kErrorSuccess) << path << ": " << reg_error_detail();
  return k;
}

// Reads a value straight from a regf file with hivex.
std::optional<std::vector<std::uint8_t>> hivex_read(const std::filesystem::path& file, const std::vector<std::string>& path,
                                                    const std::string& value) {
  hive_h* h = hivex_open(file.c_str(), 0);
  if (!h) return std::nullopt;
  hive_node_h node = hivex_root(h);
  for (const auto& p : path)
    if (node) node = hivex_node_get_child(h, node, p.c_str());
  std::optional<std::vector<std::uint8_t>> out;
  if (node) {
    if (hive_value_h v = hivex_node_get_value(h, node, value.c_str())) {
      hive_type t;
      size_t len;
      char* d = hivex_value_value(h, v, &t, &len);
      if (d) out = std::vector<std::uint8_t>(d, d + len);
      std::free(d);
    }
  }
  hivex_close(h);
  return out;
}

TEST(Hives, RegfCreateLoadWriteUnloadReload) {
  TestMachine m;
  const auto file = make_regf(m, "NTUser.DAT");
  ASSERT_EQ(reg_load_key(HKEY_LOCAL_MACHINE, "TNP-LoadReg-User", file), kErrorSuccess) << reg_error_detail();
  {
    RegKey k = create(HKEY_LOCAL_MACHINE, "TNP-LoadReg-User\\Software\\Test");
    ASSERT_EQ(reg_set_value(k, "Name", RegValue::from_string("value")), kErrorSuccess) << reg_error_detail();
    ASSERT_EQ(reg_set_value(k, "Count", RegValue::from_dword(7)), kErrorSuccess);
    ASSERT_EQ(reg_set_value(k, "Gone", RegValue::from_dword(1)), kErrorSuccess);
    ASSERT_EQ(reg_delete_value(k, "gone"), kErrorSuccess);
    create(HKEY_LOCAL_MACHINE, "TNP-LoadReg-User\\Software\\Removed");
    ASSERT_EQ(reg_delete_key(HKEY_LOCAL_MACHINE, "TNP-LoadReg-User\\Software\\Removed"), kErrorSuccess);
    // The mount shows under HKLM and cannot go while a key inside is open.
    std::vector<std::string> names;
    ASSERT_EQ(reg_enum_key_names(HKEY_LOCAL_MACHINE, names), kErrorSuccess);
    EXPECT_NE(std::find(names.begin(), names.end(), "TNP-LoadReg-User"), names.end());
    EXPECT_EQ(reg_unload_key(HKEY_LOCAL_MACHINE, "TNP-LoadReg-User"), kErrorAccessDenied);
  }
  ASSERT_EQ(reg_unload_key(HKEY_LOCAL_MACHINE, "tnp-loadreg-user"), kErrorSuccess) << reg_error_detail();
  RegKey gone;
  EXPECT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "TNP-LoadReg-User\\Software", kKeyRead, gone), kErrorFileNotFound);
  EXPECT_EQ(reg_unload_key(HKEY_LOCAL_MACHINE, "TNP-LoadReg-User"), kErrorFileNotFound);

  // hivex itself sees the changes.
  const auto name = hivex_read(file, {"Software", "Test"}, "Name");
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, RegValue::from_string("value").data);
  EXPECT_EQ(hivex_read(file, {"Software", "Test"}, "Count"), RegValue::from_dword(7).data);
  EXPECT_FALSE(hivex_read(file, {"Software", "Test"}, "Gone"));
  EXPECT_FALSE(hivex_read(file, {"Software", "Removed"}, ""));

  // And so does the next load.
  ASSERT_EQ(reg_load_key(HKEY_LOCAL_MACHINE, "Again", file), kErrorSuccess);
  RegKey k;
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "again\\SOFTWARE\\test", kKeyRead, k), kErrorSuccess);
  RegValue v;
  ASSERT_EQ(reg_query_value(k, "count", v), kErrorSuccess);
  EXPECT_EQ(v.as_dword(), 7u);
  k.reset();
  EXPECT_EQ(reg_unload_key(HKEY_LOCAL_MACHINE, "Again"), kErrorSuccess);
}

TEST(Hives, LoadFailsWithTheWin32CodeOfEachCondition) {
  TestMachine m;
  const auto good = make_regf(m, "good.dat");
  const auto other = make_regf(m, "other.dat");
  const auto readonly = make_regf(m, "readonly.dat");
  std::filesystem::permissions(readonly, std::filesystem::perms::owner_read);
  auto dirty = make_regf(m, "dirty.dat");
  {
    std::fstream f(dirty, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(8);
    const char seq2[4] = {2, 0, 0, 0};  // a write that was never completed
    f.write(seq2, 4);
  }
  m.write("text.txt", "just some text\n");
  m.write("empty.dat", "");
  std::filesystem::create_directory(m.root() / "folder.dat");
  ASSERT_EQ(reg_load_key(HKEY_LOCAL_MACHINE, "Taken", good), kErrorSuccess);

  struct Case {
    const char* what;
    RegKey parent;
    std::string name;
    std::filesystem::path file;
    RegError expected;
  };
  Case cases[] = {
      {"empty name", HKEY_LOCAL_MACHINE, "", other, kErrorInvalidParameter},
      {"name with a backslash", HKEY_LOCAL_MACHINE, "A\\B", other, kErrorInvalidParameter},
      {"not under HKLM", HKEY_CURRENT_USER, "X", other, kErrorInvalidParameter},
      {"name in use", HKEY_LOCAL_MACHINE, "TAKEN", other, kErrorAlreadyExists},
      {"missing file", HKEY_LOCAL_MACHINE, "X", m.root() / "missing.dat", kErrorFileNotFound},
      {"missing folder", HKEY_LOCAL_MACHINE, "X", m.root() / "nowhere" / "x.dat", kErrorPathNotFound},
      {"read-only file", HKEY_LOCAL_MACHINE, "X", readonly, kErrorAccessDenied},
      {"a folder", HKEY_LOCAL_MACHINE, "X", m.root() / "folder.dat", kErrorAccessDenied},
      {"loaded under another name", HKEY_LOCAL_MACHINE, "X", m.root() / "." / "good.dat", kErrorSharingViolation},
      {"no hive", HKEY_LOCAL_MACHINE, "X", m.root() / "text.txt", kErrorBadDb},
      {"empty file", HKEY_LOCAL_MACHINE, "X", m.root() / "empty.dat", kErrorBadDb},
      {"dirty hive", HKEY_LOCAL_MACHINE, "X", dirty, kErrorBadDb},
  };
  for (Case& c : cases) EXPECT_EQ(reg_load_key(c.parent, c.name, c.file), c.expected) << c.what << ": " << reg_error_detail();
  EXPECT_NE(reg_error_detail().find("dirty"), std::string::npos);

  for (Privilege p : {Privilege::Restore, Privilege::Backup}) {
    set_privilege_withheld(p, true);
    EXPECT_EQ(reg_load_key(HKEY_LOCAL_MACHINE, "X", other), kErrorPrivilegeNotHeld);
    EXPECT_EQ(reg_unload_key(HKEY_LOCAL_MACHINE, "Taken"), kErrorPrivilegeNotHeld);
    set_privilege_withheld(p, false);
  }
  ASSERT_EQ(reg_load_key(HKEY_LOCAL_MACHINE, "X", other), kErrorSuccess);
  EXPECT_EQ(reg_mounts().size(), 2u);
}

TEST(Hives, TheMountTableLivesInTheMachine) {
  TestMachine m;
  const auto file = make_regf(m, "SOFTWARE");
  // Another process loads the hive, writes into it and leaves it loaded.
  const pid_t pid = ::fork();
  if (pid == 0) {
    reg_reset_cache();
    bool ok = reg_load_key(HKEY_LOCAL_MACHINE, "TNP-LoadReg-Soft", file) == kErrorSuccess;
    RegKey k;
    ok = ok && reg_create_key(HKEY_LOCAL_MACHINE, "TNP-LoadReg-Soft\\Vendor", kKeyAllAccess, k) == kErrorSuccess;
    ok = ok && reg_set_value(k, "v", RegValue::from_dword(3)) == kErrorSuccess;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  reg_reset_cache();  // as a later start of a program
  const auto mounts = reg_mounts();
  ASSERT_EQ(mounts.size(), 1u);
  EXPECT_EQ(mounts[0].name, "TNP-LoadReg-Soft");
  EXPECT_EQ(mounts[0].file, file);
  RegKey k;
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "TNP-LoadReg-Soft\\Vendor", kKeyRead, k), kErrorSuccess);
  RegValue v;
  ASSERT_EQ(reg_query_value(k, "V", v), kErrorSuccess);
  EXPECT_EQ(v.as_dword(), 3u);

  // Unloaded by another process: an open handle then sees its key deleted.
  const pid_t unloader = ::fork();
  if (unloader == 0) {
    reg_reset_cache();
    ::_exit(reg_unload_key(HKEY_LOCAL_MACHINE, "TNP-LoadReg-Soft") == kErrorSuccess ? 0 : 1);
  }
  ::waitpid(unloader, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::string> names;
  ASSERT_EQ(reg_enum_key_names(HKEY_LOCAL_MACHINE, names), kErrorSuccess);  // notices the table changed
  EXPECT_EQ(reg_query_value(k, "V", v), kErrorKeyDeleted);
}

TEST(Hives, RegfRulesOfWindows) {
  TestMachine m;
  const auto file = make_regf(m, "hive");
  ASSERT_EQ(reg_load_key(HKEY_LOCAL_MACHINE, "H", file), kErrorSuccess);
  RegKey k = create(HKEY_LOCAL_MACHINE, "H\\Ärger\\Ωmega");
  // Values that older Windows could not read back are refused.
  EXPECT_EQ(reg_set_value(k, "big", RegValue{kRegBinary, std::vector<std::uint8_t>(16345, 1)}), kErrorInvalidParameter);
  EXPECT_EQ(reg_set_value(k, "edge", RegValue{kRegBinary, std::vector<std::uint8_t>(16344, 1)}), kErrorSuccess)
      << reg_error_detail();
  RegKey bad;
  EXPECT_EQ(reg_create_key(HKEY_LOCAL_MACHINE, "H\\" + std::string(256, 'k'), kKeyAllAccess, bad), kErrorInvalidParameter);
  k.reset();
  // Names match without regard to case, non-ASCII included, also as read back from the file.
  reg_reset_cache();
  RegKey same;
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "h\\äRGER\\ωMEGA", kKeyAllAccess, same), kErrorSuccess);
  EXPECT_EQ(same.path(), "HKEY_LOCAL_MACHINE\\H\\Ärger\\Ωmega");
  ASSERT_EQ(reg_set_value(same, "x", RegValue::from_dword(1)), kErrorSuccess) << reg_error_detail();
  RegKey again;
  EXPECT_EQ(reg_create_key(HKEY_LOCAL_MACHINE, "H\\ÄRGER\\new", kKeyAllAccess, again), kErrorSuccess) << reg_error_detail();
  std::vector<std::string> names;
  RegKey arger;
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "H\\Ärger", kKeyRead, arger), kErrorSuccess);
  ASSERT_EQ(reg_enum_key_names(arger, names), kErrorSuccess);
  EXPECT_EQ(names, (std::vector<std::string>{"new", "Ωmega"}));
}

std::uint32_t u32_at(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8) |
         (static_cast<std::uint8_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24);
}
void put_u32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// A hive of `levels` keys in a chain, each with a second subkey "Dup"; `relist` then rewrites the
// first entry of every key's subkey list to name the offset it returns for that level.
std::filesystem::path chain_hive(const TestMachine& m, const std::string& name, int levels,
                                 const std::function<hive_node_h(int level, const std::vector<hive_node_h>& chain)>& relist) {
  const auto file = make_regf(m, name);
  hive_h* h = hivex_open(file.c_str(), HIVEX_OPEN_WRITE);
  EXPECT_TRUE(h);
  hive_node_h node = hivex_root(h);
  for (int i = 0; i < levels; ++i) {
    EXPECT_TRUE(hivex_node_add_child(h, node, "Dup"));
    node = hivex_node_add_child(h, node, "Next");
  }
  EXPECT_EQ(hivex_commit(h, nullptr, 0), 0);
  hivex_close(h);
  // Offsets again from the committed file, then the lists patched in place.
  h = hivex_open(file.c_str(), 0);
  std::vector<hive_node_h> chain{hivex_root(h)};
  for (int i = 0; i < levels; ++i) chain.push_back(hivex_node_get_child(h, chain.back(), "Next"));
  hivex_close(h);
  std::string bytes = testing::read_file(file);
  for (int i = 0; i < levels; ++i) {
    const hive_node_h key = chain[static_cast<std::size_t>(i)];
    EXPECT_EQ(bytes.substr(key + 4, 2), "nk");
    const std::size_t list = 0x1000 + u32_at(bytes, key + 0x20);  // the subkey list ("lf"/"lh")
    EXPECT_EQ(u32_at(bytes, list + 4) >> 16, 2u) << "two entries";
    put_u32(bytes, list + 8, static_cast<std::uint32_t>(relist(i, chain) - 0x1000));
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  return file;
}

TEST(Hives, ACraftedRegfHiveLoadsInTimeOrIsRefused) {
  TestMachine m;
  // Every key lists its "Next" subkey twice: following both is 2^40 keys; each is read once.
  const auto doubled = chain_hive(m, "doubled.dat", 40, [](int i, const std::vector<hive_node_h>& chain) {
    return chain[static_cast<std::size_t>(i) + 1];
  });
  ASSERT_EQ(reg_load_key(HKEY_LOCAL_MACHINE, "Doubled", doubled), kErrorSuccess) << reg_error_detail();
  std::string path = "Doubled";
  for (int i = 0; i < 40; ++i) path += "\\Next";
  RegKey deepest;
  EXPECT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, path, kKeyRead, deepest), kErrorSuccess) << reg_error_detail();
  RegKey top;
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Doubled", kKeyRead, top), kErrorSuccess);
  std::vector<std::string> names;
  ASSERT_EQ(reg_enum_key_names(top, names), kErrorSuccess);
  EXPECT_EQ(names, std::vector<std::string>{"Next"});

  // A key listing a key above it as its subkey is refused, whatever level it points back to.
  for (int back : {0, 1, 5}) {
    const auto cycle = chain_hive(m, "cycle" + std::to_string(back) + ".dat", 8, [back](int i, const std::vector<hive_node_h>& chain) {
      return i == 7 ? chain[static_cast<std::size_t>(std::max(0, 7 - back))] : chain[static_cast<std::size_t>(i) + 1];
    });
    EXPECT_EQ(reg_load_key(HKEY_LOCAL_MACHINE, "Cycle", cycle), kErrorBadDb) << back;
    EXPECT_NE(reg_error_detail().find("above it"), std::string::npos) << reg_error_detail();
  }
}

TEST(Hives, RegfValueTypesOutsideTheKnownOnesKeepTheirNumber) {
  TestMachine m;
  const auto file = make_regf(m, "types.dat");
  ASSERT_EQ(reg_load_key(HKEY_LOCAL_MACHINE, "T", file), kErrorSuccess);
  RegKey k = create(HKEY_LOCAL_MACHINE, "T\\Props");
  const std::vector<std::uint8_t> bytes = {0x41, 0, 0, 0};
  for (std::uint32_t type : {0xffff0007u, 0x10001u, 12u, 0x80000000u})
    ASSERT_EQ(reg_set_value(k, "t" + std::to_string(type), type, bytes), kErrorSuccess) << reg_error_detail();
  ASSERT_EQ(reg_set_value(k, "gone", RegValue::from_dword(1)), kErrorSuccess);
  ASSERT_EQ(reg_delete_value(k, "gone"), kErrorSuccess);  // rewrites the other values
  k.reset();
  ASSERT_EQ(reg_unload_key(HKEY_LOCAL_MACHINE, "T"), kErrorSuccess);
  ASSERT_EQ(reg_load_key(HKEY_LOCAL_MACHINE, "T", file), kErrorSuccess) << reg_error_detail();
  RegKey again;
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "T\\Props", kKeyRead, again), kErrorSuccess);
  for (std::uint32_t type : {0xffff0007u, 0x10001u, 12u, 0x80000000u}) {
    RegValue v;
    ASSERT_EQ(reg_query_value(again, "t" + std::to_string(type), v), kErrorSuccess);
    EXPECT_EQ(v, (RegValue{type, bytes})) << type;
  }
}

TEST(Hives, OfflineSystemHiveResolvesCurrentControlSet) {
  TestMachine m;
  const auto file = make_regf(m, "SYSTEM");
  ASSERT_EQ(reg_load_key(HKEY_LOCAL_MACHINE, "TNP-LoadReg-Syst", file), kErrorSuccess);
  RegKey select = create(HKEY_LOCAL_MACHINE, "TNP-LoadReg-Syst\\Select");
  ASSERT_EQ(reg_set_value(select, "Current", RegValue::from_dword(2)), kErrorSuccess);
  create(HKEY_LOCAL_MACHINE, "TNP-LoadReg-Syst\\ControlSet001\\Control");
  create(HKEY_LOCAL_MACHINE, "TNP-LoadReg-Syst\\ControlSet002\\Control");
  RegKey k = create(HKEY_LOCAL_MACHINE, "TNP-LoadReg-Syst\\CurrentControlSet\\Control\\Tnp");
  EXPECT_EQ(k.path(), "HKEY_LOCAL_MACHINE\\TNP-LoadReg-Syst\\ControlSet002\\Control\\Tnp");
  ASSERT_EQ(reg_set_value(k, "v", RegValue::from_dword(1)), kErrorSuccess);
  EXPECT_EQ(hivex_read(file, {"ControlSet002", "Control", "Tnp"}, "v"), RegValue::from_dword(1).data);
}

TEST(Hives, AWineTextFileLoadsAsAHive) {
  TNP_NEED_WINE_PREFIX();
  TestMachine m;
  std::filesystem::copy_file(testing::wine_prefix_data() / "user.reg", m.root() / "other-user.reg");
  std::filesystem::permissions(m.root() / "other-user.reg", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_EQ(reg_load_key(HKEY_LOCAL_MACHINE, "TNP-LoadReg-User", m.root() / "other-user.reg"), kErrorSuccess);
  RegKey k;
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "TNP-LoadReg-User\\Environment", kKeyAllAccess, k), kErrorSuccess);
  ASSERT_EQ(reg_set_value(k, "TNP", RegValue::from_string("1")), kErrorSuccess);
  EXPECT_NE(m.read("other-user.reg").find("\"TNP\"=\"1\""), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(m.root() / "user.reg"));  // the machine's own hive is untouched
}

}  // namespace
}  // namespace platform
