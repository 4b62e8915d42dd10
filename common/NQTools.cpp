#include "common/NQTools.h"

#include "common/tnpTools.h"
#include "platform/debug.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/fonts.h"
#include "platform/path.h"
#include "platform/system.h"
#include "platform/text.h"

#include <QApplication>
#include <QCursor>
#include <QTreeWidgetItem>
#include <QWidget>

#include <chrono>
#include <thread>

using platform::char_count;
using platform::char_substr;

std::string NQ_InsertParams(std::string_view text, const std::vector<std::string>& values) {
  std::vector<bool> used(values.size(), false);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      std::size_t j = i + 1;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      std::size_t n = 0;
      if (j - i - 1 <= 9) {
        for (std::size_t k = i + 1; k < j; ++k) n = n * 10 + static_cast<std::size_t>(text[k] - '0');
      }
      if (n >= 1 && n <= values.size() && !used[n - 1]) {
        used[n - 1] = true;
        out += values[n - 1];
      } else {
        out.append(text.substr(i, j - i));
      }
      i = j;
      continue;
    }
    out += text[i++];
  }
  return out;
}

std::string NQ_Left(std::string_view text, int n) {
  if (n <= 0) return {};
  return std::string(char_substr(text, 0, static_cast<std::size_t>(n)));
}

std::string NQ_Right(std::string_view text, int n) {
  if (n <= 0) return {};
  const std::size_t len = char_count(text);
  if (static_cast<std::size_t>(n) >= len) return std::string(text);
  return std::string(char_substr(text, len - static_cast<std::size_t>(n)));
}

std::string NQ_Mid(std::string_view text, int start, int count) {
  if (count <= 0) return {};
  if (start < 1) {
    // Characters before the first one do not exist; the count still runs from `start`.
    count += start - 1;
    start = 1;
    if (count <= 0) return {};
  }
  return std::string(char_substr(text, static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

std::string NQ_Spaces(int n) { return n <= 0 ? std::string() : std::string(static_cast<std::size_t>(n), ' '); }

void NQ_SplitString(std::string_view text, std::string_view separator, std::vector<std::string>& list) {
  list.clear();
  if (!separator.empty()) {
    std::size_t pos;
    while ((pos = text.find(separator)) != std::string_view::npos) {
      list.emplace_back(text.substr(0, pos));
      text.remove_prefix(pos + separator.size());
    }
  }
  if (!text.empty()) list.emplace_back(text);
}

std::string NQ_ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement) {
  if (pattern.empty()) return std::string(text);
  std::string out;
  std::size_t pos;
  while ((pos = text.find(pattern)) != std::string_view::npos) {
    out.append(text.substr(0, pos));
    out.append(replacement);
    text.remove_prefix(pos + pattern.size());
  }
  out.append(text);
  return out;
}

std::uint32_t NQ_HexToInt(std::string_view text) {
  std::uint32_t total = 0;
  const std::u32string chars = platform::to_u32(text);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    if (c >= 'a' && c <= 'f') c -= 'a' - 'A';
    int v = -1;
    if (c >= '0' && c <= '9') v = static_cast<int>(c - '0');
    else if (c >= 'A' && c <= 'F') v = static_cast<int>(c - 'A' + 10);
    if (v < 0) continue;
    total += static_cast<std::uint32_t>(v);
    if (i + 1 < chars.size()) total <<= 4;
  }
  return total;
}

std::string NQ_GetTempDir() { return platform::temp_path(); }

std::string NQ_GetSystemDir() { return platform::system_directory(); }

std::int64_t NQ_GetFileSize(std::string_view file_name) {
  const auto found = platform::find_files(file_name);
  if (!found || found->empty()) return 0;
  return static_cast<std::int64_t>(found->front().size);
}

void NQ_DebugOut(std::string_view text) {
  platform::debug_output("[tnTNX] " + std::string(text) + " - ");
}

std::string NQ_GetUserName() {
  std::string name = platform::user_name();
  return name.empty() ? "Default" : name;
}

std::string NQ_GetTempFileName(std::string_view prefix) {
  return platform::temp_file_name(platform::temp_path(), prefix);
}

std::string NQ_GetSpecialFolder(int csidl) {
  std::string path = platform::special_folder(csidl);
  while (!path.empty() && path.back() == ' ') path.pop_back();
  std::size_t lead = 0;
  while (lead < path.size() && path[lead] == ' ') ++lead;
  path.erase(0, lead);
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

std::string NQ_GetLongFilename(const std::string& path) {
  // Names here have no short 8.3 form; the long form of an existing path is its spelling on disk.
  const auto resolved = platform::resolve(path);
  if (!resolved || !resolved->exists) return path;
  return platform::to_windows(resolved->host).value_or(path);
}

std::string NQ_ReadFileToString(const std::string& file_name, const std::string& default_text) {
  const std::optional<std::string> bytes = platform::read_file(file_name);
  return bytes ? *bytes : default_text;
}

void NQ_WriteStringToFile(const std::string& file_name, std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    out.append(text.substr(pos, end - pos));
    out += "\r\n";
    pos = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++pos;
  }
  if (!platform::write_file_atomic(file_name, out))
    throw platform::Win32Error(platform::last_error(), "Cannot create file \"" + file_name + "\". " + tnGetLastErrorString());
}

void NQ_Sleep(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void NQ_CursorDefault() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void NQ_CursorHourglass() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor) return;
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void NQ_ProcessMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void NQ_OpenDocument(const std::string& file) { tnShellExecute(file); }

void NQ_OpenURL(const std::string& address) {
  // Only the prefix test ignores case; the address opens as given.
  const std::string lower = platform::ascii_lower(address);
  bool known = false;
  for (std::string_view prefix : {"http://", "https://", "ftp://", "www."}) known = known || lower.rfind(prefix, 0) == 0;
  tnShellExecute(known ? address : "mailto: " + address);
}

std::string NQ_ExtractURLPath(std::string_view address) {
  const std::size_t last = address.find_last_of("/\\:");
  if (last == std::string_view::npos) return {};
  std::string folder(address.substr(0, last + 1));
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  return folder;
}

std::string NQ_GetTreeNodePath(const QTreeWidgetItem* node, bool include_node, bool include_root) {
  if (!node) return {};
  const QTreeWidgetItem* current = include_node ? node : node->parent();
  std::string result;
  while (current && current->parent()) {
    result = current->text(0).toStdString() + "\\" + result;
    current = current->parent();
  }
  if (include_root && current) result = current->text(0).toStdString() + "\\" + result;
  if (char_count(result) > 1) result.pop_back();
  return result;
}

QTreeWidgetItem* NQ_AddTreePathRec(QTreeWidgetItem* node, std::vector<std::string>& names, int image_index,
                                   int selected_image_index) {
  for (const std::string& name : names) {
    if (!node) break;
    const std::string wanted = platform::to_upper(name);
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < node->childCount() && !found; ++i) {
      if (platform::to_upper(node->child(i)->text(0).toStdString()) == wanted) found = node->child(i);
    }
    if (!found) {
      found = new QTreeWidgetItem(node);  // owned by its parent node
      found->setText(0, QString::fromStdString(name));
      found->setData(0, kTreeImageIndexRole, image_index);
      found->setData(0, kTreeSelectedImageIndexRole, selected_image_index);
    }
    node = found;
  }
  names.clear();
  return node;
}

QTreeWidgetItem* NQ_AddTreePath(QTreeWidgetItem* node, std::vector<std::string>& names) {
  return NQ_AddTreePathRec(node, names, 0, 0);
}

bool NQ_FontInstalled(std::string_view font_name) { return !font_name.empty() && platform::font_installed(font_name); }

void NQ_SetWindowTopMost(QWidget* window) {
  if (!window) return;
  const bool visible = window->isVisible();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (visible) window->show();  // changing the flags hides a shown window
}

void NQ_BringToFront(QWidget* window) {
  if (!window) return;
  window->raise();
  window->activateWindow();
}

void NQ_SetAppTitleFromActiveForm() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  if (QWidget* form = QApplication::activeWindow()) QGuiApplication::setApplicationDisplayName(form->windowTitle());
}
