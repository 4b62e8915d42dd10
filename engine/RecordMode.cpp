#include "engine/RecordMode.h"

#include "engine/tnpEngine_Strings.h"
#include "platform/text.h"

namespace {

bool Recordable(std::string_view text) {
  if (text.find_first_of("\r\n") != std::string_view::npos) return false;
  return platform::utf8_to_cp1252(text).has_value();
}

std::string NamePart(std::string_view valueName) {
  if (valueName.empty()) return "@";
  std::string s = "\"";
  s += valueName;
  s += '"';
  return s;
}

std::string Describe(std::string_view key, std::string_view valueName, std::string_view action) {
  if (!action.empty()) return std::string(action);
  std::string s(key);
  if (!valueName.empty()) {
    s += '\\';
    s += valueName;
  }
  return s;
}

std::string Comment(int entry) { return "; " + tnpEngineText(entry); }

}  // namespace

void TRecordREGFile::SetRecording(bool On) {
  if (On) {
    Lines.clear();
    warningsIssued_ = false;
  }
  recording_ = On;
}

void TRecordREGFile::AddValueWrite(std::string_view Key, std::string_view ValueName,
                                   std::string_view Data, std::string_view ActionText) {
  if (!recording_) return;
  if (!Recordable(Key) || !Recordable(ValueName) || !Recordable(Data)) {
    AddWarning(Describe(Key, ValueName, ActionText));
    return;
  }
  Lines.push_back("[" + std::string(Key) + "]");
  Lines.push_back(NamePart(ValueName) + "=" + std::string(Data));
  Lines.emplace_back(" ");
}

void TRecordREGFile::AddValueDelete(std::string_view Key, std::string_view ValueName,
                                    std::string_view ActionText) {
  if (!recording_) return;
  if (!Recordable(Key) || !Recordable(ValueName)) {
    AddWarning(Describe(Key, ValueName, ActionText));
    return;
  }
  Lines.push_back("[" + std::string(Key) + "]");
  Lines.push_back(NamePart(ValueName) + "=-");
  Lines.emplace_back(" ");
}

void TRecordREGFile::AddKeyDelete(std::string_view Key, std::string_view ActionText) {
  if (!recording_) return;
  if (!Recordable(Key)) {
    AddWarning(Describe(Key, {}, ActionText));
    return;
  }
  Lines.push_back("[-" + std::string(Key) + "]");
  Lines.emplace_back(" ");
}

void TRecordREGFile::AddWarning(std::string_view ActionText) {
  if (!recording_) return;
  Lines.push_back(Comment(esRecWarningStars));
  Lines.push_back(Comment(esRecWarningAction));
  // An action text that spans lines must not end the comment: every further line is one too.
  const std::string action =
      "; " + tnpEngineInsertParams(tnpEngineText(esRecWarningActionText), {std::string(ActionText)});
  std::size_t start = 0;
  bool first = true;
  while (true) {
    std::size_t end = action.find_first_of("\r\n", start);
    const std::string_view piece =
        std::string_view(action).substr(start, end == std::string::npos ? std::string::npos : end - start);
    Lines.push_back(first ? std::string(piece) : "; " + std::string(piece));
    first = false;
    if (end == std::string::npos) break;
    if (action[end] == '\r' && end + 1 < action.size() && action[end + 1] == '\n') ++end;
    start = end + 1;
  }
  Lines.push_back(Comment(esRecWarningStars2));
  Lines.emplace_back(" ");
  warningsIssued_ = true;
}

std::string TRecordREGFile::RecordModeText() const {
  std::vector<std::string> head = {
      "REGEDIT4",
      std::string(8, ' '),
      Comment(esRecGenerated),
      Comment(esRecSep1),
      Comment(esRecImportant),
      Comment(esRecReadDocs),
      Comment(esRecUnexpected),
      Comment(esRecSep2),
      Comment(esRecWarningsInfo),
      Comment(esRecWarningsInfo2),
      Comment(esRecWarningsInfo3),
      Comment(esRecSep3),
      "; " + tnpEngineInsertParams(tnpEngineText(esRecWarningsIssued),
                                   {tnpEngineText(warningsIssued_ ? esRecWarningsYes : esRecWarningsNo)}),
      Comment(esRecSep4),
  };
  std::string text;
  for (const auto& line : head) {
    text += line;
    text += "\r\n";
  }
  for (const auto& line : Lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string TRecordREGFile::RecordModeFileBytes() const {
  return platform::utf8_to_cp1252_lossy(RecordModeText());
}
