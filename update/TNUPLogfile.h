// The update log: lines kept in memory for the life of the update window, never written to disk.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TTNUPLogfile {
 public:
  // time + " [" + source + "]  " + message
  void AddEntry(std::string_view source, std::string_view message);
  // time + " " + 25 hyphens + " " + title + " " + 25 hyphens
  void AddSection(std::string_view title);
  // Every line followed by CR LF.
  [[nodiscard]] std::string GetText() const;
  [[nodiscard]] const std::vector<std::string>& Lines() const { return lines_; }
  // Shows each message (a section's title) as the window's current operation.
  std::function<void(const std::string&)> OnOperationStatus;

 private:
  void Append(std::string line, const std::string& status);
  std::vector<std::string> lines_;
};

// The current time of day in the user's long time format.
[[nodiscard]] std::string tnupLogTime();
