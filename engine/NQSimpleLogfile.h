// The logfile's file writer: one append-only handle.
#pragma once

#include "engine/EngineFiles.h"

#include <string_view>

class TNQSimpleLogfile {
 public:
  // Opens (creating owner-only when missing) for appending, shared with every other writer.
  [[nodiscard]] bool OpenForAppend(std::string_view FileName);
  // The text and CR LF in one appending write, so lines of several processes never interleave.
  // Write failures are ignored: the logfile never reports them.
  void WriteLine(std::string_view Text);
  void CloseFile();
  [[nodiscard]] bool IsOpen() const { return file_.IsOpen(); }

 private:
  engine_files::AppendFile file_;
};
