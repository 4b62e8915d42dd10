#include "platform/registry/wine_format.h"

#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace platform::registry_detail {
namespace {

constexpr std::string_view kHeader = "WINE REGISTRY Version 2";
constexpr std::string_view kRelativePrefix = ";; All keys relative to ";

// A name as written that needs no unescaping.
bool is_plain_name(std::string_view s) { return is_ascii(s) && s.find('\\') == std::string_view::npos; }

constexpr auto kHexDigits = [] {
  std::array<signed char, 256> t{};
  for (auto& v : t) v = -1;
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<signed char>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<signed char>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<signed char>(c - 'A' + 10);
  return t;
}();

int hex_digit(char c) { return kHexDigits[static_cast<unsigned char>(c)]; }

// Reads an escaped string up to the unescaped `close` (not consumed). Returns the position of
// `close`, or npos when the text ends first.
std::size_t unescape(std::string_view s, std::size_t pos, char close, std::u16string& out) {
  while (pos < s.size()) {
    const char c = s[pos];
    if (c == close) return pos;
    if (c != '\\') {
      if (static_cast<unsigned char>(c) < 0x80) {
        out.push_back(static_cast<unsigned char>(c));
        ++pos;
      } else {
        append_utf16(out, next_char(s, pos));
      }
      continue;
    }
    if (++pos >= s.size()) return std::string_view::npos;
    const char e = s[pos++];
    switch (e) {
      case 'a': out.push_back(7); break;
      case 'b': out.push_back(8); break;
      case 'e': out.push_back(27); break;
      case 'f': out.push_back(12); break;
      case 'n': out.push_back(10); break;
      case 'r': out.push_back(13); break;
      case 't': out.push_back(9); break;
      case 'v': out.push_back(11); break;
      case 'x': {
        unsigned v = 0;
        int n = 0;
        while (n < 4 && pos < s.size() && hex_digit(s[pos]) >= 0) v = v * 16 + hex_digit(s[pos++]), ++n;
        if (n == 0) out.push_back(u'x');
        else out.push_back(static_cast<char16_t>(v));
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          unsigned v = static_cast<unsigned>(e - '0');
          int n = 1;
          while (n < 3 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7') v = v * 8 + (s[pos++] - '0'), ++n;
          out.push_back(static_cast<char16_t>(v));
        } else if (static_cast<unsigned char>(e) >= 0x80) {
          --pos;
          append_utf16(out, next_char(s, pos));
        } else {
          out.push_back(static_cast<unsigned char>(e));
        }
    }
  }
  return std::string_view::npos;
}

// Escapes UTF-16 units the way Wine writes them: backslash escapes for the delimiters and control
// characters, \xNNNN for everything outside ASCII, so the file stays plain ASCII.
void escape_units(std::string& out, const char16_t* u, std::size_t n, bool key_name) {
  char buf[8];
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = u[i];
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '\a': out += "\\a"; continue;
      case '\b': out += "\\b"; continue;
      case 27: out += "\\e"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\v': out += "\\v"; continue;
      default: break;
    }
    if (key_name ? (c == '[' || c == ']') : c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == 0 && !(i + 1 < n && u[i + 1] >= '0' && u[i + 1] <= '7')) {
      out += "\\0";
    } else if (c < 0x20 || c >= 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
}

void escape_utf8(std::string& out, std::string_view s, bool key_name) {
  bool plain = true;
  for (unsigned char c : s)
    if (c < 0x20 || c >= 0x7F || c == '\\' || c == '"' || c == '[' || c == ']') {
      plain = false;
      break;
    }
  if (plain) {
    out += s;
    return;
  }
  const auto u = to_utf16(s);
  escape_units(out, u.data(), u.size(), key_name);
}

std::string decode_name(std::string_view raw) {
  if (is_plain_name(raw)) return std::string(raw);
  std::u16string u;
  unescape(raw, 0, ']', u);  // a key name holds no unescaped "]"; a NUL byte is a character of it
  return from_utf16(u);
}

bool parse_hex_number(std::string_view s, std::uint64_t& v) {
  if (s.empty() || s.size() > 16) return false;
  v = 0;
  for (char c : s) {
    const int d = hex_digit(c);
    if (d < 0) return false;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return true;
}

bool parse_dec_number(std::string_view s, std::uint64_t& v) {
  if (s.empty() || s.size() > 19) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

// The data part of a value entry: its type. False when the form is unknown.
bool value_type_of(std::string_view data, std::uint32_t& type) {
  if (data.starts_with('"')) return type = 1, true;
  if (data.starts_with("dword:")) return type = 4, true;
  if (data.starts_with("hex:")) return type = 3, true;
  std::size_t open;
  if (data.starts_with("hex(")) open = 4;
  else if (data.starts_with("str(")) open = 4;
  else return false;
  const std::size_t close = data.find(')', open);
  if (close == std::string_view::npos || close + 1 >= data.size() || data[close + 1] != ':') return false;
  std::uint64_t n;
  if (!parse_hex_number(data.substr(open, close - open), n) || n > 0xFFFFFFFFu) return false;
  if (data[0] == 's' && (close + 2 >= data.size() || data[close + 2] != '"')) return false;
  type = static_cast<std::uint32_t>(n);
  return true;
}

std::string_view strip_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool emitted(const Key& k) {
  return k.listed || k.values().size() || k.children.empty() || k.is_link || k.has_class;
}

void append_key_block(std::string& out, const Key& k) {
  char buf[64];
  out += '[';
  // Components joined with an escaped backslash.
  std::vector<const Key*> chain;
  for (const Key* p = &k; p->parent; p = p->parent) chain.push_back(p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) out += "\\\\";
    escape_utf8(out, (*it)->name, true);
  }
  k.load_stamps();
  std::snprintf(buf, sizeof buf, "] %llu\n", static_cast<unsigned long long>(k.modified));
  out += buf;
  if (k.has_time) {
    std::snprintf(buf, sizeof buf, "#time=%x%08x\n", static_cast<unsigned>(k.filetime >> 32),
                  static_cast<unsigned>(k.filetime & 0xFFFFFFFFu));
    out += buf;
  }
  if (k.has_class) {
    out += "#class=\"";
    escape_utf8(out, k.extra->class_name, false);
    out += "\"\n";
  }
  if (k.is_link) out += "#link\n";
  if (k.extra) out += k.extra->lines;
  std::vector<bool> kept_written(k.extra ? k.extra->after_value.size() : 0);
  // The lines kept after a value, right after it.
  auto kept_after = [&](const Value& v) {
    if (!k.extra) return;
    for (std::size_t i = 0; i < kept_written.size(); ++i)
      if (!kept_written[i] && k.extra->after_value[i].first == v.name) {
        out += k.extra->after_value[i].second;
        kept_written[i] = true;
      }
  };
  auto write_value = [&](const Value& v) {
    if (!v.raw.empty()) {
      out += v.raw;
      out += '\n';
      return;
    }
    const std::size_t line_start = out.size();
    if (v.name.empty()) {
      out += '@';
    } else {
      out += '"';
      escape_utf8(out, v.name, false);
      out += '"';
    }
    out += '=';
    const auto& d = v.data;
    const bool stringish = v.type == 1 || v.type == 2 || v.type == 7;
    if (stringish && d.size() >= 2 && d.size() % 2 == 0 && d[d.size() - 1] == 0 && d[d.size() - 2] == 0) {
      if (v.type != 1) {
        std::snprintf(buf, sizeof buf, "str(%x):", v.type);
        out += buf;
      }
      out += '"';
      std::u16string u(d.size() / 2 - 1, u'\0');
      for (std::size_t i = 0; i < u.size(); ++i) u[i] = static_cast<std::uint16_t>(d[2 * i] | (d[2 * i + 1] << 8));
      escape_units(out, u.data(), u.size(), false);
      out += "\"\n";
      return;
    }
    if (v.type == 4 && d.size() == 4) {
      std::snprintf(buf, sizeof buf, "dword:%08x\n",
                    static_cast<unsigned>(d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<unsigned>(d[3]) << 24)));
      out += buf;
      return;
    }
    if (v.type == 3) {
      out += "hex:";
    } else {
      std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
      out += buf;
    }
    // Long data wraps as Wine wraps it: a backslash after the comma once the line passes 76.
    std::size_t count = out.size() - line_start;
    for (std::size_t i = 0; i < d.size(); ++i) {
      std::snprintf(buf, sizeof buf, "%02x", d[i]);
      out += buf;
      if (i + 1 == d.size()) break;
      out += ',';
      count += 3;
      if (count > 76) {
        out += "\\\n  ";
        count = 2;
      }
    }
    out += '\n';
  };
  for (const Value& v : k.values()) {
    write_value(v);
    kept_after(v);
  }
  if (k.extra) {
    for (std::size_t i = 0; i < kept_written.size(); ++i)
      if (!kept_written[i]) out += k.extra->after_value[i].second;
    out += k.extra->tail;
  }
}

bool writes_block(const Key& k) {
  const bool kept = k.extra && (!k.extra->lines.empty() || !k.extra->after_value.empty() || !k.extra->tail.empty());
  return emitted(k) && (k.parent || k.values().size() || kept || k.has_class || k.is_link);
}

void begin_block(std::string& out) {
  if (!out.ends_with("\n\n")) out += out.ends_with('\n') ? "\n" : "\n\n";
}

void serialize_key(std::string& out, const Key& k) {
  if (k.span_valid) {
    // Unchanged since loading: the file's own text in one piece.
    if (!k.span.empty()) {
      begin_block(out);
      out += k.span;
    }
    return;
  }
  if (writes_block(k)) {
    begin_block(out);
    if (!k.dirty && !k.raw.empty()) out += k.raw;
    else append_key_block(out, k);
  }
  if (!k.wine_order_differs) {
    for (const Key* c : k.children) serialize_key(out, *c);
    return;
  }
  for (const Key* c : k.wine_order()) serialize_key(out, *c);
}

// Marks each subtree whose text is one contiguous piece of the loaded file.
bool compute_spans(Key& k) {
  const char* begin = nullptr;
  const char* end = nullptr;
  bool ok = true;
  auto add = [&](std::string_view piece) {
    if (piece.empty()) return;
    if (!begin) {
      begin = piece.data();
      end = begin + piece.size();
    } else if (piece.data() == end) {
      end += piece.size();
    } else {
      ok = false;
    }
  };
  if (writes_block(k)) {
    if (k.dirty || k.raw.empty()) ok = false;
    else add(k.raw);
  }
  // Children in the order of their text in the file (for a file Wine wrote, its name order).
  bool kids_ok = true;
  for (Key* c : k.children) kids_ok = compute_spans(*c) && kids_ok;
  if (!kids_ok) {
    ok = false;
  } else if (k.wine_order_differs) {
    std::vector<std::string_view> pieces;
    for (const Key* c : k.children)
      if (!c->span.empty()) pieces.push_back(c->span);
    std::sort(pieces.begin(), pieces.end(), [](std::string_view a, std::string_view b) { return a.data() < b.data(); });
    for (auto p : pieces) add(p);
  } else {
    for (const Key* c : k.children) add(c->span);
  }
  k.span_valid = ok;
  k.span = ok && begin ? std::string_view(begin, static_cast<std::size_t>(end - begin)) : std::string_view{};
  return ok;
}
}  // namespace

const std::vector<const Key*>& Key::wine_order() const {
  Extra& x = const_cast<Key*>(this)->more();
  auto& wine_sorted = x.wine_sorted;
  if (x.wine_sorted_valid) return wine_sorted;
  wine_sorted.assign(children.begin(), children.end());
  if (wine_order_differs)
    std::stable_sort(wine_sorted.begin(), wine_sorted.end(),
                     [](const Key* a, const Key* b) { return compare_lower(a->name, b->name) < 0; });
  x.wine_sorted_valid = true;
  return wine_sorted;
}

void Key::load_stamps() const {
  if (!stamps_pending || raw.empty()) return;
  stamps_pending = false;
  const std::size_t nl = raw.find('\n');
  std::string_view first = raw.substr(0, nl);
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  const std::size_t close = first.rfind(']');
  if (close != std::string_view::npos) {
    std::string_view num = first.substr(close + 1);
    while (!num.empty() && num.front() == ' ') num.remove_prefix(1);
    while (!num.empty() && num.back() == ' ') num.remove_suffix(1);
    std::uint64_t v;
    if (parse_dec_number(num, v)) modified = v;
  }
  if (has_time) {
    const std::size_t t = raw.find("\n#time=");
    if (t != std::string_view::npos) {
      std::string_view hex = raw.substr(t + 7);
      hex = hex.substr(0, hex.find('\n'));
      if (!hex.empty() && hex.back() == '\r') hex.remove_suffix(1);
      std::uint64_t v;
      if (parse_hex_number(hex, v)) filetime = v;
    }
  }
}

// ---- Wine text format -----------------------------------------------------------------------

bool is_wine_text_hive(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text.starts_with(kHeader);
}

void init_wine_hive(TextHive& hive, std::string_view relative_to) {
  hive.text.clear();
  hive.relative_to = std::string(relative_to);
  hive.prelude = std::string(kHeader) + "\n" + std::string(kRelativePrefix);
  escape_utf8(hive.prelude, relative_to, true);
  hive.prelude += "\n\n#arch=win64\n";
  hive.store = std::make_unique<KeyStore>();
  hive.root = hive.store->root;
}

bool parse_wine_hive(TextHive& hive, std::string& error) {
  const std::string_view text = hive.text;
  hive.store = std::make_unique<KeyStore>();
  hive.root = hive.store->root;
  KeyStore& store = *hive.store;
  store.values.reserve(text.size() / 48);  // about one value per 48 bytes in Wine's files
  hive.relative_to.clear();
  if (!is_wine_text_hive(text)) {
    error = "line 1: not a Wine registry file (expected \"WINE REGISTRY Version 2\")";
    return false;
  }

  Key* current = nullptr;          // key whose block we are in; null in the prelude
  bool skipping = false;           // after a key line we could not read
  std::size_t block_start = 0;     // start of the current key's block
  std::size_t prelude_end = std::string_view::npos;
  // Components of the previous key line, to skip the lookups of a shared prefix.
  std::vector<std::pair<std::string_view, Key*>> prev;
  std::vector<std::pair<std::string_view, Key*>> next_prev;
  std::u16string units;
  std::vector<std::size_t> comp_ends;
  // Hashes of the value names of the current block: a duplicate name is found without comparing
  // every pair (keys with thousands of values exist).
  std::vector<std::uint64_t> name_hashes;
  std::unordered_multimap<std::uint64_t, std::uint32_t> many_names;
  bool many_used = false;

  auto close_block = [&](std::size_t end) {
    if (!current) return;
    const std::string_view block = text.substr(block_start, end - block_start);
    if (current->raw.empty() && !current->dirty) {
      current->raw = block;
    } else if (current->stamps_pending) {
      // Written anew: its stamps are needed, and its block is not kept.
      current->raw = block;
      current->load_stamps();
      current->raw = {};
    }
  };
  // Lines we do not interpret: the raw block has them; the key's extra keeps them for a rewrite,
  // where they stood: before its values, after the value read last, or (from a key line we
  // cannot read on) after all of them.
  bool have_last_value = false;
  std::string last_value;
  auto keep_line = [&](std::string_view line_with_nl) {
    if (!current) return;
    Key::Extra& extra = current->more();
    std::string* lines = &extra.lines;
    if (skipping) {
      lines = &extra.tail;
    } else if (have_last_value) {
      if (extra.after_value.empty() || extra.after_value.back().first != last_value)
        extra.after_value.emplace_back(last_value, std::string());
      lines = &extra.after_value.back().second;
    }
    *lines += line_with_nl;
    if (!lines->ends_with('\n')) *lines += '\n';
  };
  auto note = [&](std::uint32_t line, std::string_view what) {
    hive.notes.push_back("line " + std::to_string(line) + ": " + std::string(what));
  };

  std::size_t pos = 0;
  std::uint32_t line_no = 0;
  while (pos < text.size()) {
    const std::size_t line_start = pos;
    const char* nl = static_cast<const char*>(std::memchr(text.data() + pos, '\n', text.size() - pos));
    const std::size_t line_end = nl ? static_cast<std::size_t>(nl - text.data()) : text.size();
    pos = nl ? line_end + 1 : text.size();
    ++line_no;
    const std::string_view line = strip_cr(text.substr(line_start, line_end - line_start));
    const std::string_view line_nl = text.substr(line_start, pos - line_start);

    if (line.starts_with('[')) {
      // A key line: [escaped path] modification-time
      // Fast path: the components are separated by "\\" and hold no other escape; the
      // separators are found with memchr.
      std::size_t close = std::string_view::npos;
      bool simple = true;
      comp_ends.clear();
      {
        const char* base = line.data();
        const char* end = base + line.size();
        const char* bracket = static_cast<const char*>(std::memchr(base + 1, ']', line.size() - 1));
        const char* p = base + 1;
        while (bracket) {
          const char* bs = static_cast<const char*>(std::memchr(p, '\\', static_cast<std::size_t>(bracket - p)));
          if (!bs) break;
          if (bs + 1 < end && bs[1] == '\\') {
            comp_ends.push_back(static_cast<std::size_t>(bs - base));
            p = bs + 2;
            continue;
          }
          simple = false;
          break;
        }
        if (simple && bracket) {
          close = static_cast<std::size_t>(bracket - base);
        } else {
          // Escapes (an escaped "]" too): read character by character.
          simple = false;
          for (std::size_t i = 1; i < line.size(); ++i) {
            if (line[i] == '\\') {
              ++i;
              continue;
            }
            if (line[i] == ']') {
              close = i;
              break;
            }
          }
        }
      }
      if (close == std::string_view::npos) {
        // Unreadable: it and the lines up to the next key stay, verbatim, after the values of the
        // block before (as Wine does, its values are no key's).
        note(line_no, "key line without \"]\" kept as it stands, with the lines up to the next key");
        skipping = true;
        keep_line(line_nl);
        continue;
      }
      if (prelude_end == std::string_view::npos) prelude_end = line_start;
      close_block(line_start);
      skipping = false;
      const std::string_view path = line.substr(1, close - 1);

      // Walk the components.
      Key* k = hive.root;
      std::string_view last_comp;
      std::string last_name;
      next_prev.clear();
      if (simple) {
        std::size_t start = 0;
        std::size_t idx = 0;
        bool shared = true;
        std::size_t next_end = 0;
        while (start <= path.size() && !path.empty()) {
          // comp_ends holds the separators' offsets in the line; the path starts at 1.
          std::size_t sep = next_end < comp_ends.size() ? comp_ends[next_end++] - 1 : path.size();
          const std::string_view comp = path.substr(start, sep - start);
          if (!comp.empty()) last_comp = comp;
          if (shared && idx < prev.size() && prev[idx].first == comp) {
            k = prev[idx].second;
          } else if (comp.empty()) {
            shared = false;  // a doubled separator names no key
          } else {
            shared = false;
            // One look at the name: plain ASCII (used as it stands), and whether it sorts apart
            // by lower and upper case.
            unsigned high = 0, apart_count = 0;
            for (unsigned char ch : comp) {
              high |= ch;
              apart_count += static_cast<unsigned>(ch - 0x5B) < 6;
            }
            const bool plain = high < 0x80, apart = apart_count != 0;
            k = plain ? k->add_child_named(comp, true, nullptr, apart ? 1 : 0) : k->add_child(decode_name(comp));
          }
          next_prev.emplace_back(comp, k);
          ++idx;
          start = sep + 2;
          if (sep == path.size()) break;
        }
      } else {
        units.clear();
        unescape(path, 0, ']', units);  // (the path ends at the first unescaped "]")
        const std::string full = from_utf16(units);
        std::size_t start = 0;
        while (!full.empty()) {
          std::size_t sep = full.find('\\', start);
          if (sep == std::string::npos) sep = full.size();
          if (sep > start) {
            k = k->add_child(std::string_view(full).substr(start, sep - start));
            last_name = std::string(std::string_view(full).substr(start, sep - start));
          }
          if (sep == full.size()) break;
          start = sep + 1;
        }
      }
      // A key named first as the parent of another takes the spelling of its own line, which is
      // the one a save writes first: read again, the file spells it the same.
      if (!k->listed && k->parent) {
        const std::string own = simple ? (last_comp.empty() ? std::string() : decode_name(last_comp)) : last_name;
        if (!own.empty() && own != k->name) k->name = simple && is_plain_name(last_comp) ? last_comp : store.keep(own);
      }
      prev.swap(next_prev);
      current = k;
      name_hashes.clear();
      if (many_used) many_names.clear();
      many_used = false;
      block_start = line_start;
      have_last_value = false;
      if (k->listed) {
        // The same key a second time: its blocks are merged and written anew, a value listed
        // again taking the later data, as Wine reads it.
        k->load_stamps();
        k->dirty = true;
        k->raw = {};
        (void)k->own_values();
        if (!k->values().empty()) {
          have_last_value = true;
          last_value = std::string(k->values().back().name);
        }
      } else {
        k->listed = true;
        k->dirty = false;
        k->raw = {};
        k->stamps_pending = true;
      }
      continue;
    }

    if (!current || skipping) {
      keep_line(line_nl);
      continue;
    }

    if (line.starts_with('#')) {
      if (line.starts_with("#time=")) {
        current->has_time = true;  // the value is read from the block when needed
        continue;
      } else if (line == "#link") {
        current->is_link = true;
        continue;
      } else if (line.starts_with("#class=\"")) {
        units.clear();
        if (unescape(line, 8, '"', units) != std::string_view::npos) {
          current->has_class = true;
          current->more().class_name = from_utf16(units);
          continue;
        }
      }
      keep_line(line_nl);
      continue;
    }

    if (line.starts_with('"') || line.starts_with('@')) {
      // Extend over continuation lines.
      std::size_t entry_end = line_start + line.size();
      std::string_view last = line;
      std::uint32_t first_line = line_no;
      while (last.ends_with('\\') && pos < text.size()) {
        // A continuation never takes the next key or value: a line that starts one ends it.
        const char next = text[pos];
        if (next == '[' || next == '"' || next == '@') {
          note(line_no, "value line continued into the start of a new entry; kept as it stands");
          break;
        }
        const char* nl2 = static_cast<const char*>(std::memchr(text.data() + pos, '\n', text.size() - pos));
        const std::size_t e2 = nl2 ? static_cast<std::size_t>(nl2 - text.data()) : text.size();
        last = strip_cr(text.substr(pos, e2 - pos));
        entry_end = pos + last.size();
        pos = nl2 ? e2 + 1 : text.size();
        ++line_no;
      }
      const std::string_view entry = text.substr(line_start, entry_end - line_start);
      std::string_view name;
      std::size_t eq;
      bool ok = true;
      if (entry[0] == '@') {
        eq = 1;
      } else {
        std::size_t close = std::string_view::npos;
        bool plain = true;
        // Usually no escape: the first quote closes the name.
        bool high = false;
        for (std::size_t i = 1; i < entry.size(); ++i) {
          const unsigned char c = static_cast<unsigned char>(entry[i]);
          if (c == '"') {
            close = i;
            break;
          }
          if (c == '\\') break;
          high = high || c >= 0x80;
        }
        if (close != std::string_view::npos) {
          plain = !high || is_valid_utf8(entry.substr(1, close - 1));
        } else {
          for (std::size_t i = 1; i < entry.size(); ++i) {
            if (entry[i] == '\\') {
              plain = false;
              ++i;
            } else if (entry[i] == '"') {
              close = i;
              break;
            }
          }
        }
        if (close == std::string_view::npos) {
          ok = false;
          eq = 0;
        } else {
          eq = close + 1;
          if (plain) {
            name = entry.substr(1, close - 1);
          } else {
            units.clear();
            unescape(entry, 1, '"', units);
            name = store.keep(from_utf16(units));
          }
        }
      }
      std::uint32_t type = 0;
      if (!ok || eq >= entry.size() || entry[eq] != '=' || !value_type_of(entry.substr(eq + 1), type)) {
        // Not a value we can read: kept as it stands.
        note(first_line, "unreadable value line kept as it stands");
        keep_line(text.substr(line_start, pos - line_start));
        continue;
      }
      auto fill = [&](Value& v) {
        v.name = name;
        v.type = type;
        v.raw = entry;
        v.data_offset = static_cast<std::uint32_t>(eq + 1);
        v.line = first_line;
        v.decoded = false;
        v.data.clear();
      };
      Value* old = nullptr;
      if (current->owns_values) {
        old = current->find_value(name);
      } else {
        const std::uint64_t h = fold_case_hash(name);
        const auto vals = current->values();
        if (name_hashes.size() < 64) {
          for (std::size_t i = 0; i < name_hashes.size() && !old; ++i)
            if (name_hashes[i] == h && iequals(vals[i].name, name)) old = &vals[i];
        } else {
          if (!many_used) {
            for (std::size_t i = 0; i < name_hashes.size(); ++i) many_names.emplace(name_hashes[i], static_cast<std::uint32_t>(i));
            many_used = true;
          }
          for (auto [it, end] = many_names.equal_range(h); it != end && !old; ++it)
            if (iequals(vals[it->second].name, name)) old = &vals[it->second];
        }
        if (!old) {
          if (many_used) many_names.emplace(h, static_cast<std::uint32_t>(name_hashes.size()));
          name_hashes.push_back(h);
        }
      }
      have_last_value = true;
      last_value = std::string(name);
      if (old) {
        fill(*old);
        current->dirty = true;
        current->raw = {};
      } else if (current->owns_values) {
        fill(current->own.emplace_back());
      } else if (current->value_count == 0 || current->first_value + current->value_count == store.values.size()) {
        if (current->value_count == 0) current->first_value = static_cast<std::uint32_t>(store.values.size());
        fill(store.values.emplace_back());
        ++current->value_count;
      } else {
        fill(current->own_values().emplace_back());  // a second block of the same key
      }
      continue;
    }

    // Blank lines, comments and anything else stay with the block.
    if (!line.empty()) {
      if (!skipping && current && !line.starts_with(';')) note(line_no, "unreadable line kept as it stands");
      keep_line(line_nl);
    }
  }
  close_block(text.size());
  hive.prelude = std::string(text.substr(0, prelude_end == std::string_view::npos ? text.size() : prelude_end));
  // The header names the registry root of the file.
  {
    const std::size_t p = hive.prelude.find(kRelativePrefix);
    if (p != std::string::npos) {
      std::size_t e = hive.prelude.find('\n', p);
      if (e == std::string::npos) e = hive.prelude.size();
      std::string_view rel = std::string_view(hive.prelude).substr(p + kRelativePrefix.size(), e - p - kRelativePrefix.size());
      rel = strip_cr(rel);
      hive.relative_to = decode_name(rel);
    }
  }
  return true;
}

std::string serialize_wine_hive(TextHive& hive) {
  // Worked out at the first save, not while loading: most loads never save. Changes made since
  // are marked dirty, which keeps their subtrees out of the spans.
  if (!hive.spans_computed) {
    compute_spans(*hive.root);
    hive.spans_computed = true;
  }
  std::string out;
  out.reserve(hive.text.size() + 4096);
  out += hive.prelude;
  serialize_key(out, *hive.root);
  if (!out.ends_with('\n')) out += '\n';
  return out;
}

bool decode_value(const Value& v, std::string& error) {
  if (v.decoded || v.raw.empty()) {
    v.decoded = true;
    return true;
  }
  const std::string_view d = v.raw.substr(v.data_offset);
  std::vector<std::uint8_t> out;
  auto fail = [&](std::string_view what) {
    error = "line " + std::to_string(v.line) + ": " + std::string(what);
    return false;
  };
  const std::size_t quote = d.find('"');
  if (d.starts_with('"') || d.starts_with("str(")) {
    std::u16string u;
    const std::size_t end = unescape(d, quote + 1, '"', u);
    if (end == std::string_view::npos) return fail("string without closing quote");
    std::string_view tail = d.substr(end + 1);
    while (!tail.empty() && (tail.back() == ' ' || tail.back() == '\t')) tail.remove_suffix(1);
    if (!tail.empty()) return fail("text after the closing quote");
    u.push_back(u'\0');
    out.resize(u.size() * 2);
    for (std::size_t i = 0; i < u.size(); ++i) {
      out[2 * i] = static_cast<std::uint8_t>(u[i] & 0xFF);
      out[2 * i + 1] = static_cast<std::uint8_t>(u[i] >> 8);
    }
  } else if (d.starts_with("dword:")) {
    std::string_view num = d.substr(6);
    while (!num.empty() && (num.back() == ' ' || num.back() == '\t')) num.remove_suffix(1);
    std::uint64_t n;
    if (num.size() > 8 || !parse_hex_number(num, n)) return fail("bad dword data");
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  } else {
    const std::size_t colon = d.find(':');
    std::size_t i = colon + 1;
    out.reserve((d.size() - i) / 3 + 1);
    bool need_byte = false;
    while (i < d.size()) {
      const char c = d[i];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\\') {
        ++i;
        continue;
      }
      if (c == ',') {
        if (!need_byte && !out.empty()) {
          need_byte = true;
          ++i;
          continue;
        }
        return fail("bad hex data (empty byte)");
      }
      const int h = hex_digit(c);
      const int l = i + 1 < d.size() ? hex_digit(d[i + 1]) : -1;
      if (h < 0) return fail("bad hex data");
      if (l < 0) {
        out.push_back(static_cast<std::uint8_t>(h));
        i += 1;
      } else {
        out.push_back(static_cast<std::uint8_t>(h * 16 + l));
        i += 2;
      }
      need_byte = false;
      if (i < d.size() && hex_digit(d[i]) >= 0) return fail("bad hex data (byte too long)");
    }
    if (need_byte) return fail("bad hex data (ends with a comma)");
  }
  v.data = std::move(out);
  v.decoded = true;
  return true;
}

}  // namespace platform::registry_detail
