#include "engine/NQPlugin.h"

#include "engine/EngineFiles.h"
#include "engine/TarnixException.h"
#include "platform/text.h"

namespace {

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
  return s;
}

// The key part of a line: the text before its first "=", quotes included.
std::string_view KeyPart(std::string_view line, bool* hasEquals = nullptr) {
  const auto eq = line.find('=');
  if (hasEquals) *hasEquals = eq != std::string_view::npos;
  return eq == std::string_view::npos ? line : line.substr(0, eq);
}

std::string ReadValue(std::string_view line) {
  const auto eq = line.find('=');
  return TNQPlugin::StripQuotes(line.substr(eq + 1));
}

}  // namespace

void TNQPlugin::Clear() {
  Lines.clear();
  Code.clear();
  BodyStart = 0;
  keyIndex_.clear();
}

void TNQPlugin::LoadFile(std::string_view FileName, bool WithCode) {
  Clear();
  const std::string bytes = engine_files::ReadWholeFile(FileName);
  LoadText(bytes, WithCode);
}

void TNQPlugin::LoadText(std::string_view Text, bool WithCode) {
  Clear();
  if (const auto nul = Text.find('\0'); nul != std::string_view::npos) Text = Text.substr(0, nul);
  // Files of older installations are Windows-1252; anything that is valid UTF-8 is read as such.
  const std::string text = platform::decode_input(Text);
  std::size_t start = 0;
  const std::size_t n = text.size();
  while (start < n) {
    std::size_t end = start;
    while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
    Lines.emplace_back(text, start, end - start);
    if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    bool hasEquals = false;
    const std::string_view key = KeyPart(Lines[i], &hasEquals);
    if (!hasEquals || key.size() < 2 || key.front() != '"' || key.back() != '"') continue;
    keyIndex_.try_emplace(platform::fold_case(key), i);
  }
  FindSeparator(WithCode);
}

void TNQPlugin::FindSeparator(bool WithCode) {
  for (std::size_t i = 0; i + 1 < Lines.size(); ++i) {
    if (Lines[i].empty()) {
      BodyStart = static_cast<int>(i + 1);
      break;
    }
  }
  if (WithCode && BodyStart > 0) {
    for (std::size_t i = static_cast<std::size_t>(BodyStart); i < Lines.size(); ++i) {
      Code += Lines[i];
      Code += "\r\n";
    }
  }
}

std::string TNQPlugin::ReadKey(std::string_view Key) const {
  std::string quoted = "\"";
  quoted += Key;
  quoted += '"';
  const auto it = keyIndex_.find(platform::fold_case(quoted));
  if (it == keyIndex_.end()) return {};
  return ReadValue(Lines[it->second]);
}

int TNQPlugin::ReadIntKey(std::string_view Key) const { return tnpStrToIntDef(ReadKey(Key), 0); }

std::vector<std::string> TNQPlugin::ReadIndexedKeys(std::string_view Prefix, int Count) const {
  std::vector<std::string> out;
  for (int i = 1; i <= Count; ++i) out.push_back(ReadKey(std::string(Prefix) + std::to_string(i)));
  return out;
}

std::string TNQPlugin::StripQuotes(std::string_view Text) {
  if (Text.empty()) return {};
  std::string_view s = Trim(Text);
  if (!s.empty() && s.front() == '"') s.remove_prefix(1);
  if (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return std::string(Trim(s));
}

std::string TNQPlugin::GetBodyLine(int N) const {
  const long long index = static_cast<long long>(BodyStart) + N - 1;
  if (N < 1 || index >= static_cast<long long>(Lines.size())) throw ERangeError(index);
  return Lines[static_cast<std::size_t>(index)];
}

bool TNQPlugin::FindInHeader(std::string_view Query, std::string& Key, std::string& Snippet) const {
  if (Query.empty()) return false;
  const std::size_t last = BodyStart > 0 ? static_cast<std::size_t>(BodyStart) : Lines.size();
  const std::u32string query = platform::to_u32(Query);
  for (std::size_t i = 0; i < last && i < Lines.size(); ++i) {
    bool hasEquals = false;
    std::string_view keyPart = KeyPart(Lines[i], &hasEquals);
    const std::string key = StripQuotes(hasEquals ? keyPart : std::string_view());
    const std::string value = ReadKey(key);
    if (value.empty()) continue;
    // Positions count characters of the value; lower-casing keeps them where it maps one
    // character to one.
    const std::u32string original = platform::to_u32(value);
    const std::u32string lower = platform::to_u32(platform::to_lower(value));
    const auto pos = lower.find(query);
    if (pos == std::u32string::npos) continue;
    const std::size_t before = pos > 15 ? 15 : pos;
    const std::size_t from = pos - before;
    const std::size_t length = before + query.size() + 15;
    Key = key;
    Snippet = platform::to_utf8(std::u32string_view(original).substr(
        std::min(from, original.size()), length));
    return true;
  }
  return false;
}
