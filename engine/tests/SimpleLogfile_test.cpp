#include "engine/SimpleLogfile.h"

#include "engine/TarnixException.h"
#include "engine/tests/EngineTestSupport.h"
#include "platform/com/server.h"
#include "typelib/tnpSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using engine_test::InstalledOptions;

const std::string kBanner = "*** Tarnix Pro Logfile started: ";

class SimpleLogfileTest : public ::testing::Test {
 protected:
  SimpleLogfileTest() {
    machine.MakeFolder("C:\\Logs");
    options.data->LogfileDir = "C:\\Logs";  // no trailing separator
  }

  std::string Current() const { return "C:\\Logs\\tnp.log"; }
  std::string Archive() const { return "C:\\Logs\\tnp-archive.log"; }

  // The lines of the current file; the banner line is checked and replaced by "<banner>".
  std::vector<std::string> Lines(const std::string& file) const {
    const std::string text = machine.Read(file);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find("\r\n", start);
      EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
      if (end == std::string::npos) break;
      std::string line = text.substr(start, end - start);
      if (line.rfind(kBanner, 0) == 0 && line.size() > kBanner.size()) line = "<banner>";
      lines.push_back(line);
      start = end + 2;
    }
    return lines;
  }

  void WriteEveryLine(const platform::com::ComPtr<TSimpleLogfile>& log) {
    log->AddPluginApplied("C:\\Plugins\\a.plugin", "Explorer\\Files\\Show");
    log->AddPluginError("C:\\Plugins\\b.plugin", "It failed");
    log->AddWizardStart("w.wizard");
    log->AddWizardEnd("w.wizard");
    log->AddAction("Write [1] to the registry path [HKCU\\X\\Y]");
    log->AddStartRegLoadUser("C:\\Users\\u\\NTUSER.DAT");
    log->AddStopRegLoadUser();
    log->AddStartRegLoadMachine("D:\\SOFTWARE", "D:\\SYSTEM");
    log->AddStopRegLoadMachine();
  }

  engine_test::TestMachine machine;
  InstalledOptions options;
};

TEST_F(SimpleLogfileTest, LevelZeroTouchesNoFile) {
  options.data->LogfileLevel = 0;
  {
    auto log = platform::com::make_object<TSimpleLogfile>();
    WriteEveryLine(log);
  }
  EXPECT_FALSE(machine.Exists(Current()));
}

TEST_F(SimpleLogfileTest, LevelOneWritesPluginAndWizardLines) {
  options.data->LogfileLevel = 1;
  {
    auto log = platform::com::make_object<TSimpleLogfile>();
    WriteEveryLine(log);
  }
  EXPECT_EQ(Lines(Current()), (std::vector<std::string>{
                                  "<banner>",
                                  "PLUGIN APPLY..: Explorer\\Files\\Show [C:\\Plugins\\a.plugin]",
                                  "PLUGIN ERROR..: C:\\Plugins\\b.plugin - It failed",
                                  "WIZARD START..: w.wizard",
                                  "WIZARD END..: w.wizard",
                              }));
}

TEST_F(SimpleLogfileTest, LevelTwoWritesEveryLineOwnerOnly) {
  options.data->LogfileLevel = 2;
  {
    auto log = platform::com::make_object<TSimpleLogfile>();
    WriteEveryLine(log);
    // Placeholders are filled once: a "%2" inside a value stays.
    log->AddPluginError("%2.plugin", "100% done %1");
  }
  EXPECT_EQ(Lines(Current()),
            (std::vector<std::string>{
                "<banner>",
                "PLUGIN APPLY..: Explorer\\Files\\Show [C:\\Plugins\\a.plugin]",
                "PLUGIN ERROR..: C:\\Plugins\\b.plugin - It failed",
                "WIZARD START..: w.wizard",
                "WIZARD END..: w.wizard",
                "ACTION....: Write [1] to the registry path [HKCU\\X\\Y]",
                "Starting user registry loading using file..: C:\\Users\\u\\NTUSER.DAT",
                "User registry loading stopped",
                "Loaded computer registry using files..: D:\\SOFTWARE - D:\\SYSTEM",
                "Computer registry loading stopped",
                "PLUGIN ERROR..: %2.plugin - 100% done %1",
            }));
  struct stat st {};
  ASSERT_EQ(::stat(machine.Host(Current()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SimpleLogfileTest, OneBannerPerLoggerAndANewOneAfterTheLastRelease) {
  options.data->LogfileLevel = 1;
  {
    auto first = platform::com::make_object<TSimpleLogfile>();
    first->AddWizardStart("one");
    auto second = platform::com::make_object<TSimpleLogfile>();
    second->AddWizardStart("two");
    first->AddWizardEnd("one");
  }
  {
    auto third = platform::com::make_object<TSimpleLogfile>();
    third->AddWizardEnd("three");
  }
  EXPECT_EQ(Lines(Current()), (std::vector<std::string>{"<banner>", "WIZARD START..: one",
                                                        "WIZARD START..: two", "WIZARD END..: one",
                                                        "<banner>", "WIZARD END..: three"}));
}

TEST_F(SimpleLogfileTest, LevelIsReadAtCreationAndAtLoggerStart) {
  options.data->LogfileLevel = 2;
  auto log = platform::com::make_object<TSimpleLogfile>();
  // The level changes before the first entry: the logger start reads it again.
  options.data->LogfileLevel = 1;
  log->AddWizardStart("w");  // passes with level 2, starts the logger, which reads 1
  log->AddAction("not written at level 1");
  EXPECT_EQ(TSimpleLogfile::CurrentLogLevel(), 1);
  EXPECT_EQ(Lines(Current()), (std::vector<std::string>{"<banner>", "WIZARD START..: w"}));
}

TEST_F(SimpleLogfileTest, LongLineIsWrittenWhole) {
  const std::string text(600, 'x');
  {
    auto log = platform::com::make_object<TSimpleLogfile>();
    log->AddWizardStart(text);
  }
  EXPECT_EQ(machine.Read(Current()).substr(machine.Read(Current()).find("\r\n") + 2),
            "WIZARD START..: " + text + "\r\n");
}

TEST_F(SimpleLogfileTest, LinesOfSeveralProcessesNeverInterleave) {
  constexpr int kWriters = 4;
  constexpr int kLines = 200;
  options.data->SystemCfg[scpLogfileMaxSize] = "100000000";  // no rotation while they write
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      {
        auto log = platform::com::make_object<TSimpleLogfile>();
        const std::string text(600, static_cast<char>('a' + w));
        for (int i = 0; i < kLines; ++i) log->AddWizardStart(text);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int banners = 0;
  std::map<char, int> counts;
  for (const std::string& line : Lines(Current())) {
    if (line == "<banner>") {
      ++banners;
      continue;
    }
    ASSERT_EQ(line.size(), 16u + 600u) << line.substr(0, 40);
    ASSERT_EQ(line.substr(0, 16), "WIZARD START..: ");
    ASSERT_EQ(line.find_first_not_of(line[16], 16), std::string::npos) << "a line mixed with another";
    ++counts[line[16]];
  }
  EXPECT_EQ(banners, kWriters);
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(counts[static_cast<char>('a' + w)], kLines);
}

TEST_F(SimpleLogfileTest, RotationAtTheSizeLimitKeepsTheArchive) {
  options.data->SystemCfg[scpLogfileMaxSize] = "10";
  machine.Write(Archive(), "old archive\r\n");
  machine.Write(Current(), "0123456\r\n\r\n");  // exactly the limit
  {
    auto log = platform::com::make_object<TSimpleLogfile>();
    log->AddWizardStart("after rotation");
  }
  EXPECT_EQ(machine.Read(Archive()), "0123456\r\n\r\n");
  EXPECT_EQ(Lines(Current()), (std::vector<std::string>{"<banner>", "WIZARD START..: after rotation"}));

  // Below the limit nothing moves.
  options.data->SystemCfg[scpLogfileMaxSize] = "100000";
  {
    auto log = platform::com::make_object<TSimpleLogfile>();
    log->AddWizardEnd("appended");
  }
  EXPECT_EQ(machine.Read(Archive()), "0123456\r\n\r\n");
  EXPECT_EQ(Lines(Current()).size(), 4u);

  // A limit of 0 moves the file at every logger start.
  options.data->SystemCfg[scpLogfileMaxSize] = "0";
  const std::string before = machine.Read(Current());
  {
    auto log = platform::com::make_object<TSimpleLogfile>();
    log->AddWizardEnd("fresh");
  }
  EXPECT_EQ(machine.Read(Archive()), before);
  EXPECT_EQ(Lines(Current()), (std::vector<std::string>{"<banner>", "WIZARD END..: fresh"}));
}

TEST_F(SimpleLogfileTest, FailedCopyKeepsTheCurrentFile) {
  options.data->SystemCfg[scpLogfileMaxSize] = "1";
  machine.MakeFolder(Archive());  // the archive cannot be replaced
  machine.Write(Current(), "keep me\r\n");
  {
    auto log = platform::com::make_object<TSimpleLogfile>();
    log->AddWizardStart("w");
  }
  EXPECT_EQ(Lines(Current()), (std::vector<std::string>{"keep me", "<banner>", "WIZARD START..: w"}));
}

TEST_F(SimpleLogfileTest, MissingFolderLosesLinesSilently) {
  options.data->LogfileDir = "C:\\missing\\";
  auto log = platform::com::make_object<TSimpleLogfile>();
  EXPECT_NO_THROW(log->AddWizardStart("lost"));
  EXPECT_FALSE(machine.Exists("C:\\missing"));
}

TEST_F(SimpleLogfileTest, SizeLimitThatIsNotANumberFailsTheStartingEntry) {
  options.data->SystemCfg[scpLogfileMaxSize] = "12k";
  platform::com::ComPtr<tnpEngine::ISimpleLogfile> log = platform::com::make_object<TSimpleLogfile>();
  // The failure crosses the interface as a failed result with the message as its description,
  // and the early-bound call raises it again with that text.
  EXPECT_TRUE(platform::com::failed(log->raw_AddWizardStart("w")));
  const auto info = platform::com::take_error_info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->description, "'12k' is not a valid integer value");
  EXPECT_EQ(info->iid, tnpEngine::ISimpleLogfile::iid());
  // The logger exists without a file until the last object goes.
  EXPECT_NO_THROW(log->AddWizardEnd("w"));
  auto second = platform::com::make_object<TSimpleLogfile>();
  EXPECT_NO_THROW(second->AddWizardEnd("w"));
  EXPECT_FALSE(machine.Exists(Current()));
  log.reset();
  second.reset();
  // A new logger fails again, through the early-bound call.
  platform::com::ComPtr<tnpEngine::ISimpleLogfile> third = platform::com::make_object<TSimpleLogfile>();
  try {
    third->AddWizardStart("w");
    ADD_FAILURE() << "no error";
  } catch (const platform::com::ComError& e) {
    EXPECT_STREQ(e.what(), "'12k' is not a valid integer value");
  }
}

TEST_F(SimpleLogfileTest, CreationFailsWithoutSettingsLibrary) {
  SetEngineOptionsFactory(nullptr);
  const long before = tnpEngine::server_counters().objects.load();
  void* out = reinterpret_cast<void*>(1);
  EXPECT_TRUE(platform::com::failed(
      platform::com::create_object<TSimpleLogfile>(tnpEngine::ISimpleLogfile::iid(), &out)));
  EXPECT_EQ(out, nullptr);
  const auto info = platform::com::take_error_info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->description, "Class not registered: " + tnpSettings::CLSID_GlobalOptions.to_string());
  EXPECT_EQ(tnpEngine::server_counters().objects.load(), before) << "no object left counted";
}

TEST_F(SimpleLogfileTest, ObjectsAreCountedForTheServer) {
  const long before = tnpEngine::server_counters().objects.load();
  {
    auto log = platform::com::make_object<TSimpleLogfile>();
    EXPECT_EQ(tnpEngine::server_counters().objects.load(), before + 1);
    // Late binding reaches the same member.
    std::vector<platform::com::Variant> args = {platform::com::Variant::from_string("late")};
    platform::com::invoke_by_name(log.get(), "addwizardstart", platform::com::InvokeKind::Method, args);
  }
  EXPECT_EQ(tnpEngine::server_counters().objects.load(), before);
  EXPECT_EQ(Lines(Current()), (std::vector<std::string>{"<banner>", "WIZARD START..: late"}));
}

TEST(LogDateTimeTest, UsesTheShortDateAndLongTimeFormats) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_wday = 6;
  t.tm_hour = 16;
  t.tm_min = 5;
  t.tm_sec = 9;
  platform::Locale us;
  EXPECT_EQ(tnpFormatLogDateTime(us, t), "3/7/2026 4:05:09 PM");
  platform::Locale de;
  de.short_date = "dd.MM.yyyy";
  de.time_format = "HH:mm:ss";
  EXPECT_EQ(tnpFormatLogDateTime(de, t), "07.03.2026 16:05:09");
  platform::Locale other;
  other.short_date = "ddd, d MMM yy";
  other.time_format = "hh 'h' mm tt";
  t.tm_hour = 0;
  EXPECT_EQ(tnpFormatLogDateTime(other, t), "Sat, 7 Mar 26 12 h 05 AM");
}

}  // namespace
