#include "engine/NQPlugin.h"

#include "engine/EngineFiles.h"
#include "engine/TarnixException.h"
#include "platform/text.h"

#include <cstdint>
#include <cstring>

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
  keyLines_.clear();
}

void TNQPlugin::LoadFile(std::string_view FileName, bool WithCode) {
  std::string bytes;
  try {
    bytes = engine_files::ReadWholeFile(FileName);
  } catch (...) {
    Clear();
    throw;
  }
  LoadText(bytes, WithCode);
}

namespace {

// Equal ignoring the case of A-Z, which is all that folding does to ASCII.
bool AsciiEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The end of the line that starts at `p`: the first CR or LF, or `end`.
const char* LineEnd(const char* p, const char* end) {
  const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
  const char* limit = lf ? lf : end;
  const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(limit - p)));
  return cr ? cr : limit;
}

}  // namespace

void TNQPlugin::LoadText(std::string_view Text, bool WithCode) {
  // The line strings of the last file are reused, so a reader that loads many files does not
  // allocate every line anew.
  std::vector<std::string> lines = std::move(Lines);
  Clear();
  if (const auto nul = Text.find('\0'); nul != std::string_view::npos) Text = Text.substr(0, nul);
  // Files of older installations are Windows-1252; anything that is valid UTF-8 is read as such.
  // Plain ASCII reads the same either way and needs no copy.
  std::string decoded;
  const std::string_view text = platform::is_ascii(Text) ? Text : std::string_view(decoded = platform::decode_input(Text));
  const char* p = text.data();
  const char* const end = p + text.size();
  std::size_t count = 0;
  while (p < end) {
    const char* e = LineEnd(p, end);
    if (count < lines.size()) lines[count].assign(p, static_cast<std::size_t>(e - p));
    else lines.emplace_back(p, static_cast<std::size_t>(e - p));
    ++count;
    if (e < end && *e == '\r' && e + 1 < end && e[1] == '\n') ++e;
    p = e + 1;
  }
  lines.resize(count);
  Lines = std::move(lines);
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    bool hasEquals = false;
    const std::string_view key = KeyPart(Lines[i], &hasEquals);
    if (!hasEquals || key.size() < 2 || key.front() != '"' || key.back() != '"') continue;
    keyLines_.push_back({i, key.size(), platform::is_ascii(key)});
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
  // Keys ignore case by full case folding; two ASCII keys match only at equal length.
  const bool asciiKey = platform::is_ascii(quoted);
  for (const KeyLine& k : keyLines_) {
    const std::string& line = Lines[k.Line];
    const std::string_view key = std::string_view(line).substr(0, k.Length);
    if (asciiKey && k.Ascii ? AsciiEquals(key, quoted) : platform::iequals(key, quoted)) return ReadValue(line);
  }
  return {};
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
