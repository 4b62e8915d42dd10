#include "engine/NQCacheFile.h"

#include "common/NQTools.h"
#include "engine/TarnixException.h"
#include "platform/file.h"
#include "platform/locale.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <cstring>
#include <numeric>


namespace {

constexpr int kFixedLines = 13;  // identification, key, count, ten header values

// The first CR or LF at or after `from`, else the text's size: two memchr scans, since a
// search for either character would test each byte against the set.
std::size_t LineEnd(std::string_view text, std::size_t from) {
  const char* p = text.data() + from;
  const std::size_t rest = text.size() - from;
  const void* lf = std::memchr(p, '\n', rest);
  const std::size_t limit = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : rest;
  const void* cr = std::memchr(p, '\r', limit);
  return from + (cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - p) : limit);
}

// The file's lines as a string list reads them: ends at CR LF, CR or LF; a final line break
// starts no further line.
std::vector<std::string_view> SplitLines(std::string_view text, std::size_t limit = std::string_view::npos) {
  std::vector<std::string_view> lines;
  if (limit == std::string_view::npos) lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t start = 0;
  const std::size_t n = text.size();
  while (start < n && lines.size() < limit) {
    std::size_t end = LineEnd(text, start);
    lines.push_back(text.substr(start, end - start));
    if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

bool HasLineBreak(std::string_view s) { return LineEnd(s, 0) != s.size(); }

}  // namespace

const std::string& TNQCacheFile::Identification() {
  static const std::string line =
      "*** Velmora Systems (www.velmora.example) - NQCacheFile (Generic Cache File) - Version 1.1 ***";
  return line;
}

TNQCacheFile::TNQCacheFile(std::string FileName) : fileName_(std::move(FileName)) {}

void TNQCacheFile::Clear() {
  rows_.clear();
  key_.clear();
  headers_ = {};
}

int TNQCacheFile::AddItem() {
  TRow row;
  row[0] = " ";
  rows_.push_back(std::move(row));
  return Count();
}

TNQCacheFile::TRow& TNQCacheFile::RowAt(int Row) {
  if (Row < 1 || Row > Count()) throw ERangeError(static_cast<long long>(Row) - 1);
  return rows_[static_cast<std::size_t>(Row - 1)];
}

const TNQCacheFile::TRow& TNQCacheFile::RowAt(int Row) const {
  if (Row < 1 || Row > Count()) throw ERangeError(static_cast<long long>(Row) - 1);
  return rows_[static_cast<std::size_t>(Row - 1)];
}

void TNQCacheFile::SetValue(int Row, int Column, std::string Text) {
  TRow& row = RowAt(Row);
  if (Column < 1 || Column > kColumns) throw ERangeError(Column);
  row[static_cast<std::size_t>(Column - 1)] = std::move(Text);
}

const std::string& TNQCacheFile::GetValue(int Row, int Column) const {
  const TRow& row = RowAt(Row);
  if (Column < 1 || Column > kColumns) throw ERangeError(Column);
  return row[static_cast<std::size_t>(Column - 1)];
}

void TNQCacheFile::SetHeader(int N, std::string Text) {
  if (N < 1 || N > kHeaders) throw ERangeError(N);
  headers_[static_cast<std::size_t>(N - 1)] = std::move(Text);
}

const std::string& TNQCacheFile::GetHeader(int N) const {
  if (N < 1 || N > kHeaders) throw ERangeError(N);
  return headers_[static_cast<std::size_t>(N - 1)];
}

void TNQCacheFile::Sort() {
  QCollator collator{QLocale(QString::fromStdString(platform::current_locale().name))};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // One sort key per row, so the collation runs once per text and not once per comparison.
  std::vector<QCollatorSortKey> keys;
  keys.reserve(rows_.size());
  for (const TRow& row : rows_) keys.push_back(collator.sortKey(QString::fromStdString(row[0])));
  std::vector<std::size_t> order(rows_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a].compare(keys[b]) < 0; });
  std::vector<TRow> sorted;
  sorted.reserve(rows_.size());
  for (std::size_t i : order) sorted.push_back(std::move(rows_[i]));
  rows_ = std::move(sorted);
}

std::string TNQCacheFile::FullFileName() const { return NQ_GetTempDir() + fileName_; }

bool TNQCacheFile::IsValid(const std::string& Key) {
  validated_.reset();
  auto bytes = platform::read_file(FullFileName());
  if (!bytes) return false;
  // Only the first lines matter here; LoadCache splits the rest.
  const std::vector<std::string_view> lines = SplitLines(*bytes, 26);
  if (lines.size() < 26 || lines[0] != Identification() || lines[1] != Key) return false;
  key_ = Key;
  validated_ = std::move(*bytes);
  return true;
}

bool TNQCacheFile::LoadCache() {
  Clear();
  std::optional<std::string> bytes = std::move(validated_);
  validated_.reset();
  if (!bytes) bytes = platform::read_file(FullFileName());
  if (!bytes) return false;
  const std::vector<std::string_view> lines = SplitLines(*bytes);
  if (lines.size() < kFixedLines) return false;
  key_ = std::string(lines[1]);
  for (int n = 0; n < kHeaders; ++n) headers_[static_cast<std::size_t>(n)] = std::string(lines[3 + static_cast<std::size_t>(n)]);
  int count = 0;
  try {
    count = tnpStrToInt(lines[2]);
  } catch (const EConvertError&) {
    return false;
  }
  if (count < 0) return false;
  // The count is trusted only as far as the lines are there.
  const std::size_t available = (lines.size() - kFixedLines) / kColumns;
  const std::size_t wanted = static_cast<std::size_t>(count);
  rows_.reserve(std::min(available, wanted));
  std::size_t line = kFixedLines;
  for (std::size_t r = 0; r < wanted && r < available; ++r) {
    TRow row;
    for (std::size_t c = 0; c < kColumns; ++c) row[c] = std::string(lines[line++]);
    rows_.push_back(std::move(row));
  }
  return wanted <= available;
}

std::string TNQCacheFile::FileBytes() const {
  std::string out;
  std::size_t size = Identification().size() + key_.size() + 64;
  for (const std::string& h : headers_) size += h.size() + 2;
  for (const TRow& row : rows_)
    for (const std::string& v : row) size += v.size() + 2;
  out.reserve(size);
  auto line = [&out](std::string_view s) {
    out += s;
    out += "\r\n";
  };
  line(Identification());
  line(key_);
  line(std::to_string(rows_.size()));
  for (const std::string& h : headers_) line(h);
  for (const TRow& row : rows_)
    for (const std::string& v : row) line(v);
  return out;
}

bool TNQCacheFile::SaveCache() {
  if (HasLineBreak(key_)) return false;
  for (const std::string& h : headers_)
    if (HasLineBreak(h)) return false;
  for (const TRow& row : rows_)
    for (const std::string& v : row)
      if (HasLineBreak(v)) return false;
  const std::string bytes = FileBytes();
  // Replaced whole: readers of other processes see the old file or the new one, never a part. A
  // cache is rebuilt when lost, so it is not synced.
  return platform::write_file_atomic(FullFileName(), bytes, /*durable=*/false);
}
