#include "common/tnpTools.h"
#include "testsupport/temp_machine.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// tnpSettings, tnpStart, tnpApplet and tnpCompReg carry their own copy of the tools: it keeps
// its own base folder and configuration list, and exports none of the tools' names.
TEST(Copies, ALibraryWithItsOwnCopyKeepsItsOwnState) {
  testsupport::TempMachine machine;
  setenv("TNP_PROGRAM_DIR", "C:\\First\\bin", 1);
  tnpResetToolsState();
  EXPECT_EQ(tnpGetBasePath(), "C:\\First\\");

  setenv("TNP_PROGRAM_DIR", "C:\\Second\\bin", 1);
  void* library = dlopen(TNP_COPY_PROBE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using Probe = int (*)(char*, int);
  auto probe = reinterpret_cast<Probe>(dlsym(library, "probe_base_path"));
  ASSERT_NE(probe, nullptr);
  char buffer[256];
  ASSERT_GT(probe(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "C:\\Second\\");
  EXPECT_EQ(tnpGetBasePath(), "C:\\First\\");  // the runtime's copy is untouched
  EXPECT_EQ(dlsym(library, "_Z14tnpGetBasePathv"), nullptr);
  EXPECT_EQ(dlsym(library, "_Z19tnpGetSystemCfgProp21SystemCfgPropertyEnum"), nullptr);
  dlclose(library);
  unsetenv("TNP_PROGRAM_DIR");
  tnpResetToolsState();
}

}  // namespace
