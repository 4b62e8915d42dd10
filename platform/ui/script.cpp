#include "platform/ui/script.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>

namespace platform::ui {
namespace {

struct State {
  std::mutex mutex;
  bool env_read = false;
  bool scripted = false;
  std::deque<std::string> entries;
  std::vector<ShownItem> shown;
};

State& state() {
  static State s;
  return s;
}

std::string trim_line(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
    line.pop_back();
  std::size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  return line.substr(start);
}

// Reads the script named by TNP_UI_SCRIPT once; caller holds the mutex.
void read_environment(State& s) {
  if (s.env_read) return;
  s.env_read = true;
  const char* file = std::getenv("TNP_UI_SCRIPT");
  if (!file || !*file) return;
  s.scripted = true;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tarnix-pro: the UI script %s cannot be read; every box gets its default answer\n", file);
    return;
  }
  std::string line;
  while (std::getline(in, line)) {
    line = trim_line(std::move(line));
    if (line.empty() || line[0] == '#') continue;
    s.entries.push_back(std::move(line));
  }
}

void escape_into(std::string& out, std::string_view field) {
  for (char c : field) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
}

}  // namespace

bool headless() {
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    read_environment(s);
    if (s.scripted) return true;
  }
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void set_script(std::vector<std::string> entries) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.env_read = true;
  s.scripted = true;
  s.entries.assign(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
}

void clear_script() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.scripted = false;
  s.entries.clear();
}

std::vector<ShownItem> shown() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.shown;
}

void clear_shown() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.shown.clear();
}

std::optional<std::string> next_entry() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  read_environment(s);
  if (s.entries.empty()) return std::nullopt;
  std::string e = std::move(s.entries.front());
  s.entries.pop_front();
  return e;
}

std::optional<std::string> peek_entry() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  read_environment(s);
  if (s.entries.empty()) return std::nullopt;
  return s.entries.front();
}

void log_shown(ShownItem item) {
  const std::string line = format_log_line(item);
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.shown.push_back(std::move(item));
  }
  if (const char* file = std::getenv("TNP_UI_LOG"); file && *file) {
    // One appending write per line, so the boxes of several processes never interleave.
    if (FILE* f = std::fopen(file, "ab")) {
      const std::string out = line + "\n";
      std::fwrite(out.data(), 1, out.size(), f);
      std::fclose(f);
    } else {
      std::fprintf(stderr, "tarnix-pro: cannot append to the UI log %s\n", file);
    }
  }
}

std::string format_log_line(const ShownItem& item) {
  std::string out;
  escape_into(out, item.kind);
  out += '\t';
  escape_into(out, item.caption);
  out += '\t';
  escape_into(out, item.text);
  out += '\t';
  escape_into(out, item.answer);
  return out;
}

std::optional<ShownItem> parse_log_line(std::string_view line) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\') {
      if (++i >= line.size()) return std::nullopt;
      switch (line[i]) {
        case '\\': fields.back() += '\\'; break;
        case 't': fields.back() += '\t'; break;
        case 'r': fields.back() += '\r'; break;
        case 'n': fields.back() += '\n'; break;
        default: return std::nullopt;
      }
    } else {
      fields.back() += c;
    }
  }
  if (fields.size() != 4) return std::nullopt;
  return ShownItem{fields[0], fields[1], fields[2], fields[3]};
}

}  // namespace platform::ui
