#include "update/TNUPLogfile.h"

#include <ctime>

#include "platform/com/variant.h"

std::string tnupLogTime() {
  const std::time_t now = std::time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  const double day_fraction = (t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec) / 86400.0;
  // A date variant without days converts to the time alone, in the locale's time format.
  return platform::com::to_string(platform::com::Variant::from_date(day_fraction));
}

void TTNUPLogfile::AddEntry(std::string_view source, std::string_view message) {
  Append(tnupLogTime() + " [" + std::string(source) + "]  " + std::string(message), std::string(message));
}

void TTNUPLogfile::AddSection(std::string_view title) {
  const std::string rule(25, '-');
  Append(tnupLogTime() + " " + rule + " " + std::string(title) + " " + rule, std::string(title));
}

void TTNUPLogfile::Append(std::string line, const std::string& status) {
  lines_.push_back(std::move(line));
  if (OnOperationStatus) OnOperationStatus(status);
}

std::string TTNUPLogfile::GetText() const {
  std::string text;
  for (const auto& line : lines_) text += line + "\r\n";
  return text;
}
