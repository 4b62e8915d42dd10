// Record mode: the registry changes of a plugin object as the text of a REGEDIT4 registry file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TRecordREGFile {
 public:
  // The recorded lines, in order, without line ends.
  std::vector<std::string> Lines;

  [[nodiscard]] bool Recording() const { return recording_; }
  [[nodiscard]] bool WarningsIssued() const { return warningsIssued_; }

  // On: empties the buffer and starts; off: stops and keeps the lines.
  void SetRecording(bool On);

  // Key, value name and data come as the registry functions build them (backslashes and quotes
  // of the value name already escaped, data in its "dword:", "hex" or quoted form); nothing is
  // escaped here. An empty value name is the default value ("@"). An entry that a REGEDIT4 file
  // cannot carry (a line break, or a character outside Windows-1252) is recorded as a warning
  // block with ActionText instead. Each does nothing unless recording.
  void AddValueWrite(std::string_view Key, std::string_view ValueName, std::string_view Data,
                     std::string_view ActionText = {});
  void AddValueDelete(std::string_view Key, std::string_view ValueName,
                      std::string_view ActionText = {});
  void AddKeyDelete(std::string_view Key, std::string_view ActionText = {});
  // A change that cannot be recorded; lines of a multi-line action text continue as comments.
  void AddWarning(std::string_view ActionText);

  // The whole REGEDIT4 text, lines ended by CR LF, built anew at each call.
  [[nodiscard]] std::string RecordModeText() const;
  // The same text as a Windows tool reads it: Windows-1252 ("?" for what it cannot hold, which
  // can only occur in comment lines).
  [[nodiscard]] std::string RecordModeFileBytes() const;

 private:
  bool recording_ = false;
  bool warningsIssued_ = false;
};
