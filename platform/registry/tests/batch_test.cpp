// Write batches: one save per hive, reads that see the batch, changes that change nothing.
#include "platform/registry/hive.h"
#include "platform/registry/registry.h"

#include "generated_prefix.h"
#include "test_machine.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace platform {
namespace {

using registry_detail::hive_saves;
using testing::TestMachine;

void make_prefix(const TestMachine& m) {
  m.write("system.reg", testing::generated_system_reg());
  m.write("user.reg", "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
                      "#arch=win64\n\n[Environment] 1798270433\n\"TEMP\"=\"C:\\\\temp\"\n");
  reg_reset_cache();
}

std::optional<std::uint32_t> dword_of(RegRoot root, const std::string& key, const std::string& name) {
  RegKey k;
  RegValue v;
  if (reg_open_key(root, key, kKeyRead, k) || reg_query_value(k, name, v)) return std::nullopt;
  return v.as_dword();
}

// What a fresh process reads (no cache of this one).
std::optional<std::uint32_t> dword_in_other_process(RegRoot root, const std::string& key, const std::string& name) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    reg_reset_cache();
    const auto v = dword_of(root, key, name);
    const std::uint32_t out[2] = {v.has_value(), v.value_or(0)};
    (void)!::write(fds[1], out, sizeof out);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::uint32_t in[2] = {0, 0};
  const bool got = ::read(fds[0], in, sizeof in) == sizeof in;
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  if (!got || !in[0]) return std::nullopt;
  return in[1];
}

TEST(RegistryBatch, EachHiveIsWrittenOnceAndReadsSeeTheBatchAtOnce) {
  TestMachine m;
  make_prefix(m);
  const std::string system_before = m.read("system.reg");
  const auto saves = hive_saves();
  {
    RegWriteBatch outer;
    {
      RegWriteBatch inner;  // a nested batch saves with the outermost one
      for (std::uint32_t i = 0; i < 40; ++i) {
        RegKey k;
        ASSERT_EQ(reg_create_key(HKEY_CLASSES_ROOT, "CLSID\\{Batch-" + std::to_string(i) + "}\\InprocServer32",
                                 kKeyAllAccess, k),
                  kErrorSuccess);
        ASSERT_EQ(reg_set_value(k, "Number", RegValue::from_dword(i)), kErrorSuccess);
        ASSERT_EQ(reg_set_value(k, "ThreadingModel", RegValue::from_string("Apartment")), kErrorSuccess);
      }
      RegKey env;
      ASSERT_EQ(reg_open_key(HKEY_CURRENT_USER, "Environment", kKeyAllAccess, env), kErrorSuccess);
      for (std::uint32_t i = 0; i < 10; ++i)
        ASSERT_EQ(reg_set_value(env, "V" + std::to_string(i), RegValue::from_dword(i)), kErrorSuccess);
      ASSERT_EQ(inner.commit(), kErrorSuccess);
    }
    EXPECT_EQ(hive_saves(), saves);
    EXPECT_EQ(dword_of(HKEY_CLASSES_ROOT, "CLSID\\{Batch-7}\\InprocServer32", "Number"), 7u) << "this process sees it";
    EXPECT_EQ(dword_in_other_process(HKEY_CURRENT_USER, "Environment", "V3"), std::nullopt) << "others do not yet";
    EXPECT_EQ(m.read("system.reg"), system_before);
    ASSERT_EQ(outer.commit(), kErrorSuccess);
  }
  EXPECT_EQ(hive_saves(), saves + 2) << "system.reg and user.reg, once each";
  EXPECT_EQ(dword_in_other_process(HKEY_CURRENT_USER, "Environment", "V3"), 3u);
  EXPECT_EQ(dword_in_other_process(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{Batch-39}\\InprocServer32", "Number"),
            39u);
}

TEST(RegistryBatch, ASaveInsideTheBatchShowsOtherProcessesWhatItHolds) {
  TestMachine m;
  make_prefix(m);
  RegKey env;
  ASSERT_EQ(reg_open_key(HKEY_CURRENT_USER, "Environment", kKeyAllAccess, env), kErrorSuccess);
  const auto saves = hive_saves();
  RegWriteBatch batch;
  ASSERT_EQ(reg_set_value(env, "First", RegValue::from_dword(1)), kErrorSuccess);
  ASSERT_EQ(reg_save_batch(), kErrorSuccess);  // what starting a program or a broadcast does
  EXPECT_EQ(dword_in_other_process(HKEY_CURRENT_USER, "Environment", "First"), 1u);
  ASSERT_EQ(reg_set_value(env, "Second", RegValue::from_dword(2)), kErrorSuccess);
  EXPECT_EQ(dword_in_other_process(HKEY_CURRENT_USER, "Environment", "Second"), std::nullopt);
  ASSERT_EQ(batch.commit(), kErrorSuccess);
  EXPECT_EQ(dword_in_other_process(HKEY_CURRENT_USER, "Environment", "Second"), 2u);
  EXPECT_EQ(hive_saves(), saves + 2);
}

TEST(RegistryBatch, AChangeThatChangesNothingWritesNothing) {
  TestMachine m;
  make_prefix(m);
  RegKey k;
  ASSERT_EQ(reg_create_key(HKEY_CURRENT_USER, "Software\\Same", kKeyAllAccess, k), kErrorSuccess);
  ASSERT_EQ(reg_set_value(k, "Width", RegValue::from_dword(640)), kErrorSuccess);
  ASSERT_EQ(reg_set_value(k, "Name", RegValue::from_string("x")), kErrorSuccess);
  const std::string before = m.read("user.reg");
  const auto saves = hive_saves();
  RegKey again;
  ASSERT_EQ(reg_create_key(HKEY_CURRENT_USER, "Software\\Same", kKeyAllAccess, again), kErrorSuccess);
  EXPECT_EQ(reg_set_value(k, "Width", RegValue::from_dword(640)), kErrorSuccess);
  {
    RegWriteBatch batch;
    EXPECT_EQ(reg_set_value(k, "Name", RegValue::from_string("x")), kErrorSuccess);
    EXPECT_EQ(reg_set_value(k, "Width", RegValue::from_dword(640)), kErrorSuccess);
    EXPECT_EQ(batch.commit(), kErrorSuccess);
  }
  EXPECT_EQ(hive_saves(), saves);
  EXPECT_EQ(m.read("user.reg"), before);
  // Another type with the same bytes is a change.
  EXPECT_EQ(reg_set_value(k, "Width", RegValue::from_binary(RegValue::from_dword(640).data)), kErrorSuccess);
  EXPECT_EQ(hive_saves(), saves + 1);
}

TEST(RegistryBatch, WhatAnotherProcessWroteMeanwhileStays) {
  TestMachine m;
  make_prefix(m);
  RegKey env;
  ASSERT_EQ(reg_open_key(HKEY_CURRENT_USER, "Environment", kKeyAllAccess, env), kErrorSuccess);
  RegWriteBatch batch;
  ASSERT_EQ(reg_set_value(env, "Ours", RegValue::from_dword(1)), kErrorSuccess);
  const pid_t pid = ::fork();
  if (pid == 0) {
    reg_reset_cache();
    RegKey k;
    const bool ok = reg_open_key(HKEY_CURRENT_USER, "Environment", kKeyAllAccess, k) == kErrorSuccess &&
                    reg_set_value(k, "Theirs", RegValue::from_dword(2)) == kErrorSuccess;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no lock is held while the batch is open";
  ASSERT_EQ(batch.commit(), kErrorSuccess);
  EXPECT_EQ(dword_in_other_process(HKEY_CURRENT_USER, "Environment", "Ours"), 1u);
  EXPECT_EQ(dword_in_other_process(HKEY_CURRENT_USER, "Environment", "Theirs"), 2u);
}

}  // namespace
}  // namespace platform
