#include "platform/ini.h"

#include "platform/error.h"
#include "platform/file.h"
#include "platform/host_file.h"
#include "platform/path.h"
#include "platform/text.h"

namespace platform {
namespace {

struct Line {
  std::string raw;     // bytes without the line end
  std::string ending;  // "\r\n", "\n", "\r" or "" (last line)
  std::string text;    // decoded, leading blanks and a BOM dropped
};

struct Parsed {
  std::vector<Line> lines;
  Encoding encoding = Encoding::Utf8;
  std::string eol = "\r\n";
};

constexpr std::string_view kBlanks = " \t";

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

Parsed parse(std::string_view bytes) {
  Parsed p;
  const std::string all = decode_input(bytes, &p.encoding);
  (void)all;
  bool eol_seen = false;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t j = i;
    while (j < bytes.size() && bytes[j] != '\n' && bytes[j] != '\r') ++j;
    Line line;
    line.raw = std::string(bytes.substr(i, j - i));
    if (j < bytes.size()) {
      line.ending = (bytes[j] == '\r' && j + 1 < bytes.size() && bytes[j + 1] == '\n') ? "\r\n"
                                                                                       : std::string(1, bytes[j]);
      if (!eol_seen) {
        p.eol = line.ending;
        eol_seen = true;
      }
    }
    std::string_view raw = line.raw;
    if (p.lines.empty() && raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
    line.text = p.encoding == Encoding::Windows1252 ? cp1252_to_utf8(raw) : std::string(raw);
    const std::size_t start = line.text.find_first_not_of(kBlanks);
    line.text.erase(0, start == std::string::npos ? line.text.size() : start);
    p.lines.push_back(std::move(line));
    i = j + p.lines.back().ending.size();
  }
  return p;
}

bool is_section(const Line& l) { return !l.text.empty() && l.text[0] == '['; }
bool is_comment(const Line& l) { return !l.text.empty() && l.text[0] == ';'; }

std::string section_name(const Line& l) {
  std::string_view t = std::string_view(l.text).substr(1);
  const std::size_t close = t.find(']');
  return std::string(trim(close == std::string_view::npos ? t : t.substr(0, close)));
}

std::optional<std::pair<std::string, std::string>> entry_of(const Line& l) {
  if (l.text.empty() || is_section(l) || is_comment(l)) return std::nullopt;
  const std::size_t eq = l.text.find('=');
  if (eq == std::string::npos) return std::nullopt;
  std::string_view value = trim(std::string_view(l.text).substr(eq + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::make_pair(std::string(trim(std::string_view(l.text).substr(0, eq))), std::string(value));
}

// Index range [first, last) of the section's body; nullopt when the section is missing.
std::optional<std::pair<std::size_t, std::size_t>> find_section(const Parsed& p, std::string_view section) {
  const std::string_view wanted = trim(section);
  for (std::size_t i = 0; i < p.lines.size(); ++i) {
    if (!is_section(p.lines[i]) || !iequals(section_name(p.lines[i]), wanted)) continue;
    std::size_t end = i + 1;
    while (end < p.lines.size() && !is_section(p.lines[end])) ++end;
    return std::make_pair(i + 1, end);
  }
  return std::nullopt;
}

std::optional<std::size_t> find_key(const Parsed& p, std::pair<std::size_t, std::size_t> body, std::string_view key) {
  const std::string_view wanted = trim(key);
  for (std::size_t i = body.first; i < body.second; ++i) {
    auto e = entry_of(p.lines[i]);
    if (e && iequals(e->first, wanted)) return i;
  }
  return std::nullopt;
}

std::optional<Parsed> load(std::string_view file) {
  auto bytes = read_file(ini_file_path(file));
  if (!bytes) return std::nullopt;
  return parse(*bytes);
}

std::string serialise(const Parsed& p) {
  std::string out;
  for (const Line& l : p.lines) out += l.raw + l.ending;
  return out;
}

// The bytes of new text in the file's encoding; nullopt (1113) when Windows-1252 cannot hold it.
std::optional<std::string> encode(const Parsed& p, std::string_view text) {
  if (p.encoding == Encoding::Utf8) return std::string(text);
  auto bytes = utf8_to_cp1252(text);
  if (!bytes) set_last_error(kErrorNoUnicodeTranslation);
  return bytes;
}

Line make_line(const Parsed& p, std::string raw, std::string text) {
  return Line{std::move(raw), p.eol, std::move(text)};
}

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Serialises read-modify-write of the INI files of one folder between processes.
FileLock lock_folder_of(const std::string& windows_file) {
  FileLock lock;
  if (auto dir = to_host(folder_part(windows_file))) (void)lock.lock(*dir);
  return lock;
}

template <typename Change>
bool modify(std::string_view file, bool create, Change change) {
  const std::string path = ini_file_path(file);
  const FileLock lock = lock_folder_of(path);
  Parsed p;
  if (auto bytes = read_file(path)) {
    p = parse(*bytes);
  } else if (last_error() != kErrorFileNotFound) {
    return false;
  } else if (!create) {
    return true;
  }
  const std::string before = serialise(p);
  if (!change(p)) return false;
  const std::string after = serialise(p);
  if (after == before && path_exists(path)) return true;
  return write_file_atomic(path, after);
}

}  // namespace

std::string ini_file_path(std::string_view file) {
  if (file.find_first_of("\\/:") == std::string_view::npos) return "C:\\windows\\" + std::string(file);
  return std::string(file);
}

std::string ini_read_string(std::string_view file, std::string_view section, std::string_view key,
                            std::string_view fallback, std::size_t max_chars) {
  std::string result;
  bool found = false;
  if (auto p = load(file)) {
    if (auto body = find_section(*p, section)) {
      if (auto i = find_key(*p, *body, key)) {
        result = entry_of(p->lines[*i])->second;
        found = true;
      }
    }
  }
  if (!found) {
    while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
    result = std::string(fallback);
  }
  if (max_chars != kIniNoLimit && char_count(result) > max_chars) result = std::string(char_substr(result, 0, max_chars));
  return result;
}

int ini_read_int(std::string_view file, std::string_view section, std::string_view key, int fallback) {
  static constexpr std::string_view kMissing = "\x01";
  const std::string text = ini_read_string(file, section, key, kMissing);
  if (text == kMissing) return fallback;
  std::string_view s = trim(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    if (v > 0xFFFFFFFFLL) v %= 0x100000000LL;  // wraps as the 32-bit Windows call does
  }
  return static_cast<int>(static_cast<std::uint32_t>(negative ? -v : v));
}

std::vector<std::pair<std::string, std::string>> ini_read_section(std::string_view file, std::string_view section) {
  std::vector<std::pair<std::string, std::string>> out;
  auto p = load(file);
  if (!p) return out;
  auto body = find_section(*p, section);
  if (!body) return out;
  for (std::size_t i = body->first; i < body->second; ++i) {
    if (auto e = entry_of(p->lines[i])) out.push_back(std::move(*e));
  }
  return out;
}

std::vector<std::string> ini_section_names(std::string_view file) {
  std::vector<std::string> out;
  auto p = load(file);
  if (!p) return out;
  for (const Line& l : p->lines) {
    if (!is_section(l)) continue;
    std::string name = section_name(l);
    bool seen = false;
    for (const auto& n : out) seen = seen || iequals(n, name);
    if (!seen) out.push_back(std::move(name));
  }
  return out;
}

std::vector<std::string> ini_keys(std::string_view file, std::string_view section) {
  std::vector<std::string> out;
  for (auto& e : ini_read_section(file, section)) out.push_back(std::move(e.first));
  return out;
}

bool ini_write_string(std::string_view file, std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view k = trim(key);
  const std::string_view s = trim(section);
  if (has_line_break(section) || has_line_break(key) || has_line_break(value) || k.empty() ||
      k.find('=') != std::string_view::npos || k.front() == '[' || k.front() == ';' ||
      s.find(']') != std::string_view::npos) {
    set_last_error(kErrorInvalidParameter);
    return false;
  }
  return modify(file, true, [&](Parsed& p) {
    const std::string text = std::string(k) + "=" + std::string(value);
    auto body = find_section(p, s);
    if (body) {
      if (auto i = find_key(p, *body, k)) {
        // Keep the key as the file spells it.
        const std::string existing = entry_of(p.lines[*i])->first + "=" + std::string(value);
        if (p.lines[*i].text == existing) return true;
        auto raw = encode(p, existing);
        if (!raw) return false;
        p.lines[*i].raw = *raw;
        p.lines[*i].text = existing;
        return true;
      }
      auto raw = encode(p, text);
      if (!raw) return false;
      std::size_t at = body->second;
      while (at > body->first && p.lines[at - 1].text.empty()) --at;  // before the blank lines
      if (at == p.lines.size() && !p.lines.empty() && p.lines.back().ending.empty()) p.lines.back().ending = p.eol;
      p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(at), make_line(p, *raw, text));
      return true;
    }
    const std::string header = "[" + std::string(s) + "]";
    auto raw_header = encode(p, header);
    auto raw_entry = encode(p, text);
    if (!raw_header || !raw_entry) return false;
    if (!p.lines.empty()) {
      if (p.lines.back().ending.empty()) p.lines.back().ending = p.eol;
      if (!p.lines.back().text.empty()) p.lines.push_back(make_line(p, "", ""));
    }
    p.lines.push_back(make_line(p, *raw_header, header));
    p.lines.push_back(make_line(p, *raw_entry, text));
    return true;
  });
}

bool ini_delete_key(std::string_view file, std::string_view section, std::string_view key) {
  return modify(file, false, [&](Parsed& p) {
    if (auto body = find_section(p, section)) {
      if (auto i = find_key(p, *body, key)) p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(*i));
    }
    return true;
  });
}

bool ini_delete_section(std::string_view file, std::string_view section) {
  return modify(file, false, [&](Parsed& p) {
    if (auto body = find_section(p, section)) {
      p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(body->first - 1),
                    p.lines.begin() + static_cast<std::ptrdiff_t>(body->second));
    }
    return true;
  });
}

}  // namespace platform
