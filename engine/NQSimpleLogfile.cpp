#include "engine/NQSimpleLogfile.h"

#include <string>

bool TNQSimpleLogfile::OpenForAppend(std::string_view FileName) { return file_.Open(FileName); }

void TNQSimpleLogfile::WriteLine(std::string_view Text) {
  if (!file_.IsOpen()) return;
  std::string line;
  line.reserve(Text.size() + 2);
  line.append(Text);
  line += "\r\n";
  (void)file_.Write(line);
}

void TNQSimpleLogfile::CloseFile() { file_.Close(); }
