#include "engine/SimpleLogfile.h"

#include "engine/EngineOptions.h"
#include "engine/TarnixException.h"
#include "engine/tnpEngine_Strings.h"

#include <memory>
#include <mutex>

namespace {

// Process-wide logger state, shared by every logfile object.
struct LoggerState {
  std::mutex lock;
  int LogLevel = 0;
  int InstanceCount = 0;
  std::unique_ptr<TSimpleLogfileInternal> Logger;
};

LoggerState& State() {
  static LoggerState state;
  return state;
}

constexpr const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

std::string Padded(int value, std::size_t width) {
  std::string s = std::to_string(value);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

// Windows date and time pictures: d dd ddd dddd, M MM MMM MMMM, y yy yyyy, h hh H HH, m mm,
// s ss, t tt, text in single quotes.
std::string FormatPicture(std::string_view picture, const platform::Locale& locale, const std::tm& t) {
  std::string out;
  std::size_t i = 0;
  while (i < picture.size()) {
    const char c = picture[i];
    if (c == '\'') {
      const std::size_t end = picture.find('\'', i + 1);
      out.append(picture.substr(i + 1, end == std::string_view::npos ? end : end - i - 1));
      i = end == std::string_view::npos ? picture.size() : end + 1;
      continue;
    }
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    switch (c) {
      case 'd':
        if (run <= 2) out += Padded(t.tm_mday, run);
        else {
          const std::string day = kDays[t.tm_wday % 7];
          out += run == 3 ? day.substr(0, 3) : day;
        }
        break;
      case 'M':
        if (run <= 2) out += Padded(t.tm_mon + 1, run);
        else {
          const std::string month = kMonths[t.tm_mon % 12];
          out += run == 3 ? month.substr(0, 3) : month;
        }
        break;
      case 'y':
        out += run <= 2 ? Padded((t.tm_year + 1900) % 100, run) : Padded(t.tm_year + 1900, 4);
        break;
      case 'h': out += Padded(hour12, run > 1 ? 2 : 1); break;
      case 'H': out += Padded(t.tm_hour, run > 1 ? 2 : 1); break;
      case 'm': out += Padded(t.tm_min, run > 1 ? 2 : 1); break;
      case 's': out += Padded(t.tm_sec, run > 1 ? 2 : 1); break;
      case 't': {
        const std::string& marker = t.tm_hour < 12 ? locale.am : locale.pm;
        out += run == 1 ? marker.substr(0, 1) : marker;
        break;
      }
      case 'g': break;  // era: none for the Gregorian calendar
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

}  // namespace

std::string tnpFormatLogDateTime(const platform::Locale& Locale, const std::tm& Time) {
  return FormatPicture(Locale.short_date, Locale, Time) + " " +
         FormatPicture(Locale.time_format, Locale, Time);
}

void TSimpleLogfileInternal::OpenRotatedLogfile(std::string Folder, std::string_view CurrentName,
                                                std::string_view ArchiveName,
                                                std::int64_t SizeLimit) {
  if (Folder.empty() || Folder.back() != '\\') Folder += '\\';
  const std::string current = Folder + std::string(CurrentName);
  const std::string archive = Folder + std::string(ArchiveName);
  const auto size = engine_files::FileSize(current);
  if (static_cast<std::int64_t>(size.value_or(0)) >= SizeLimit) {
    // The old lines are dropped only once the archive holds them.
    if (engine_files::CopyFileOver(current, archive)) (void)engine_files::DeleteFile(current);
  }
  (void)file_.OpenForAppend(current);
}

void TSimpleLogfileInternal::WriteText(std::string_view Text) { file_.WriteLine(Text); }

namespace {
std::string Line(int entry, std::vector<std::string> params) {
  return tnpEngineInsertParams(tnpEngineText(entry), params);
}
std::string S(std::string_view v) { return std::string(v); }
}  // namespace

void TSimpleLogfileInternal::WritePluginApplied(std::string_view FileName,
                                                std::string_view PluginPath) {
  WriteText(Line(esLogPluginApply, {S(PluginPath), S(FileName)}));
}
void TSimpleLogfileInternal::WritePluginError(std::string_view FileName,
                                              std::string_view ErrMessage) {
  WriteText(Line(esLogPluginError, {S(FileName), S(ErrMessage)}));
}
void TSimpleLogfileInternal::WriteWizardStart(std::string_view Name) {
  WriteText(Line(esLogWizardStart, {S(Name)}));
}
void TSimpleLogfileInternal::WriteWizardEnd(std::string_view Name) {
  WriteText(Line(esLogWizardEnd, {S(Name)}));
}
void TSimpleLogfileInternal::WriteAction(std::string_view ActionText) {
  WriteText(Line(esLogAction, {S(ActionText)}));
}
void TSimpleLogfileInternal::WriteStartRegLoadUser(std::string_view FileName) {
  WriteText(Line(esLogStartRegLoadUser, {S(FileName)}));
}
void TSimpleLogfileInternal::WriteStopRegLoadUser() { WriteText(tnpEngineText(esLogStopRegLoadUser)); }
void TSimpleLogfileInternal::WriteStartRegLoadMachine(std::string_view SoftwareFilename,
                                                      std::string_view SystemFilename) {
  WriteText(Line(esLogStartRegLoadMachine, {S(SoftwareFilename), S(SystemFilename)}));
}
void TSimpleLogfileInternal::WriteStopRegLoadMachine() {
  WriteText(tnpEngineText(esLogStopRegLoadMachine));
}

TSimpleLogfile::TSimpleLogfile() {
  const int level = CreateEngineOptions()->LogfileLevel();
  auto& state = State();
  std::lock_guard lock(state.lock);
  state.LogLevel = level;
  ++state.InstanceCount;
}

TSimpleLogfile::~TSimpleLogfile() {
  auto& state = State();
  std::lock_guard lock(state.lock);
  if (--state.InstanceCount == 0) state.Logger.reset();
}

int TSimpleLogfile::CurrentLogLevel() {
  auto& state = State();
  std::lock_guard lock(state.lock);
  return state.LogLevel;
}

void TSimpleLogfile::EnsureLogStarted() {
  if (started_) return;
  auto& state = State();
  if (!state.Logger) {
    state.Logger = std::make_unique<TSimpleLogfileInternal>();
    auto options = CreateEngineOptions();
    state.LogLevel = options->LogfileLevel();
    if (state.LogLevel > 0) {
      const std::string current = options->SystemCfgValue(scpLogfileCurrentFilename);
      const std::string archive = options->SystemCfgValue(scpLogfileArchiveFilename);
      const int limit = tnpStrToInt(options->SystemCfgValue(scpLogfileMaxSize));
      state.Logger->OpenRotatedLogfile(options->LogfileDir(), current, archive, limit);
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    state.Logger->WriteText(tnpEngineText(esLogStarted) + " " +
                            tnpFormatLogDateTime(platform::current_locale(), local));
  }
  started_ = true;
}

template <class Write>
void TSimpleLogfile::Entry(int MinimumLevel, Write&& write) {
  auto& state = State();
  std::lock_guard lock(state.lock);
  if (state.LogLevel < MinimumLevel) return;
  EnsureLogStarted();
  write(*state.Logger);
}

void TSimpleLogfile::AddPluginApplied(const std::string& FileName, const std::string& PluginPath) {
  Entry(1, [&](TSimpleLogfileInternal& l) { l.WritePluginApplied(FileName, PluginPath); });
}
void TSimpleLogfile::AddWizardStart(const std::string& WizardName) {
  Entry(1, [&](TSimpleLogfileInternal& l) { l.WriteWizardStart(WizardName); });
}
void TSimpleLogfile::AddWizardEnd(const std::string& WizardName) {
  Entry(1, [&](TSimpleLogfileInternal& l) { l.WriteWizardEnd(WizardName); });
}
void TSimpleLogfile::AddPluginError(const std::string& FileName, const std::string& ErrMessage) {
  Entry(1, [&](TSimpleLogfileInternal& l) { l.WritePluginError(FileName, ErrMessage); });
}
void TSimpleLogfile::AddAction(const std::string& ActionText) {
  Entry(2, [&](TSimpleLogfileInternal& l) { l.WriteAction(ActionText); });
}
void TSimpleLogfile::AddStartRegLoadUser(const std::string& HiveFileName) {
  Entry(2, [&](TSimpleLogfileInternal& l) { l.WriteStartRegLoadUser(HiveFileName); });
}
void TSimpleLogfile::AddStopRegLoadUser() {
  Entry(2, [&](TSimpleLogfileInternal& l) { l.WriteStopRegLoadUser(); });
}
void TSimpleLogfile::AddStartRegLoadMachine(const std::string& SoftwareFilename,
                                            const std::string& SystemFilename) {
  Entry(2, [&](TSimpleLogfileInternal& l) { l.WriteStartRegLoadMachine(SoftwareFilename, SystemFilename); });
}
void TSimpleLogfile::AddStopRegLoadMachine() {
  Entry(2, [&](TSimpleLogfileInternal& l) { l.WriteStopRegLoadMachine(); });
}
