#include "update/unzip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/path.h"
#include "platform/text.h"
#include "update/zipstream.h"

using platform::File;
using namespace zipstream;

namespace {

constexpr char kLocalSignature[] = "PK\x03\x04";
constexpr char kCentralSignature[] = "PK\x01\x02";
constexpr char kEndSignature[] = "PK\x05\x06";
constexpr char kDescriptorSignature[] = "PK\x07\x08";
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kEndSearchBlock = 4096;
constexpr std::uint64_t kStartSearchLimit = 262143;
// Sizes that follow the data are unknown until then.
constexpr std::uint32_t kUnknownSize = 2147483647;
constexpr std::int64_t kDeadAfterMs = 30000;
constexpr int kEscapeKey = 27;

// One extraction at a time per process.
struct ReaderState {
  bool in_use = false;
  std::int64_t last_pump_ms = 0;  // 0 until messages were first pumped
  ZipReportHook report;
  ZipReport record;
  ZipKeyQuery key_query;
};

ReaderState& state() {
  static ReaderState s;
  return s;
}

std::int64_t tick_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + 1;
}

// The window's thread stays responsive while an extraction runs.
void pump_messages() {
  if (auto* app = QCoreApplication::instance(); app && app->thread() == QThread::currentThread())
    QCoreApplication::processEvents();
  state().last_pump_ms = tick_ms();
}

std::uint16_t le16(const char* p) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}
std::uint32_t le32(const char* p) {
  return static_cast<std::uint32_t>(le16(p)) | static_cast<std::uint32_t>(le16(p + 2)) << 16;
}
bool has_signature(std::string_view bytes, std::size_t at, const char* signature) {
  return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, signature, 4) == 0;
}

// Reads up to `size` bytes at `offset`; empty optional when the file cannot be read there.
std::optional<std::string> read_at(File& file, std::uint64_t offset, std::size_t size) {
  if (!file.seek(offset)) return std::nullopt;
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    auto n = file.read(std::span<char>(bytes.data() + got, size - got));
    if (!n) return std::nullopt;
    if (*n == 0) break;
    got += *n;
  }
  bytes.resize(got);
  return bytes;
}

std::optional<File> open_for_reading(std::string_view name) {
  return File::open(name, platform::Access::Read, platform::kShareAll, platform::Disposition::OpenExisting);
}

std::string with_backslashes(std::string_view text) {
  std::string s(text);
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

// The DOS time of the local header becomes the file's write time (local time, as the DOS
// fields are). The file layer has no call to set it, so it is set on the host file.
void set_write_time(std::string_view path, std::uint32_t dos) {
  struct tm t {};
  t.tm_year = static_cast<int>(dos >> 25) + 80;
  t.tm_mon = static_cast<int>((dos >> 21) & 15) - 1;
  t.tm_mday = static_cast<int>((dos >> 16) & 31);
  t.tm_hour = static_cast<int>((dos >> 11) & 31);
  t.tm_min = static_cast<int>((dos >> 5) & 63);
  t.tm_sec = static_cast<int>(dos & 31) * 2;
  t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  auto host = platform::to_host(path);
  if (when == -1 || !host) return;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = when;
  times[1].tv_nsec = 0;
  (void)::utimensat(AT_FDCWD, host->c_str(), times, 0);
}

}  // namespace

// --- progress, input and output of one member ---

namespace zipstream {

void Progress::step(std::uint64_t compressed_read) {
  pump_messages();
  if (compressed_size <= 0) return;
  const auto percent_now = static_cast<std::int16_t>(
      std::min<std::uint64_t>(100, compressed_read * 100 / static_cast<std::uint64_t>(compressed_size)));
  if (percent_now == percent) return;
  percent = percent_now;
  if (notify && *notify) {
    std::int16_t answer = percent;
    (*notify)(command, answer);
    if (answer == -1) abort = true;
  } else if (command != 0 && state().key_query && state().key_query(command)) {
    abort = true;
  }
}

bool Input::refill() {
  if (failed_ || left_ == 0) return false;
  progress_.step(delivered_);
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left_, buffer_.size()));
  auto n = file_.read(std::span<char>(reinterpret_cast<char*>(buffer_.data()), want));
  if (!n || *n == 0) {
    failed_ = true;
    return false;
  }
  pos_ = 0;
  fill_ = *n;
  left_ -= *n;
  delivered_ += *n;
  return true;
}

int Output::write(const unsigned char* data, std::size_t size) {
  if (size > room()) return kZipBadData;
  crc_ = static_cast<std::uint32_t>(::crc32(crc_, data, static_cast<uInt>(size)));
  if (!file_.write(std::string_view(reinterpret_cast<const char*>(data), size))) return kZipWriteFailed;
  written_ += size;
  if (report_) {
    record_.status = kReportWritten;
    report_(static_cast<int>(size), record_);
  }
  return kZipOk;
}

}  // namespace zipstream

namespace {

int copy_stored(Input& in, Output& out, const Progress& progress, std::uint64_t size) {
  std::vector<unsigned char> block(kWindowSize);
  std::uint64_t left = size;
  while (left > 0) {
    std::size_t fill = 0;
    while (fill < block.size() && left > 0) {
      if (progress.abort) return kZipAborted;
      auto part = in.block();
      if (part.empty()) return kZipReadFailed;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>({part.size(), block.size() - fill, left}));
      std::memcpy(block.data() + fill, part.data(), n);
      in.consume(n);
      fill += n;
      left -= n;
    }
    if (int rc = out.write(block.data(), fill)) return rc;
  }
  return kZipOk;
}

struct InflateContext {
  Input& in;
  Output& out;
  const Progress& progress;
  int error = kZipOk;
};

unsigned inflate_input(void* context, z_const unsigned char** data) {
  auto& c = *static_cast<InflateContext*>(context);
  if (c.progress.abort) {
    c.error = kZipAborted;
    return 0;
  }
  auto part = c.in.block();
  if (part.empty()) {
    c.error = kZipReadFailed;
    return 0;
  }
  *data = const_cast<unsigned char*>(part.data());
  c.in.consume(part.size());
  return static_cast<unsigned>(part.size());
}

int inflate_output(void* context, unsigned char* data, unsigned size) {
  auto& c = *static_cast<InflateContext*>(context);
  c.error = c.progress.abort ? kZipAborted : c.out.write(data, size);
  return c.error != kZipOk;
}

int inflate_member(Input& in, Output& out, const Progress& progress) {
  std::vector<unsigned char> window(kWindowSize);
  z_stream stream{};
  if (inflateBackInit(&stream, 15, window.data()) != Z_OK) return kZipBadData;
  InflateContext context{in, out, progress};
  stream.next_in = Z_NULL;
  stream.avail_in = 0;
  const int z = inflateBack(&stream, inflate_input, &context, inflate_output, &context);
  int rc = kZipOk;
  if (z == Z_STREAM_END) {
    // What follows the data (a descriptor) is read from where the stream really ended.
    if (stream.next_in != Z_NULL) in.unread(stream.avail_in);
  } else if (z == Z_BUF_ERROR && context.error != kZipOk) {
    rc = context.error;
  } else if (z == Z_DATA_ERROR && stream.msg &&
             (std::strcmp(stream.msg, "too many length or distance symbols") == 0 ||
              std::strcmp(stream.msg, "invalid bit length repeat") == 0)) {
    rc = kZipInflateTableError;
  } else {
    rc = kZipBadData;
  }
  inflateBackEnd(&stream);
  return rc;
}

struct KnownSizes {
  std::int64_t compressed = 0;
  std::int64_t uncompressed = 0;
};

// The output file, with the folders it needs; a folder entry only creates its folders.
std::optional<File> create_output(std::string_view output, bool& folder_only) {
  folder_only = !output.empty() && output.back() == '\\';
  if (folder_only) {
    (void)platform::create_directories(output);
    return std::nullopt;
  }
  auto open = [&] {
    return File::open(output, platform::Access::Write, platform::kShareNone, platform::Disposition::CreateAlways);
  };
  auto file = open();
  if (!file && platform::create_directories(platform::folder_part(output))) file = open();
  return file;
}

int extract_member(std::string_view archive, std::string_view output, std::uint64_t offset, const ZipNotify* notify,
                   int command, const KnownSizes* central) {
  auto& st = state();
  if (st.in_use) {
    const std::int64_t since = tick_ms() - st.last_pump_ms;
    if (st.last_pump_ms == 0 || (since <= kDeadAfterMs && since >= -kDeadAfterMs)) return kZipBusy;
  }
  st.in_use = true;
  struct InUse {
    ~InUse() { state().in_use = false; }
  } in_use;

  auto file = open_for_reading(archive);
  if (!file) return kZipCannotOpenMember;
  const auto file_size = file->size();
  if (!file_size || !file->seek(offset)) return kZipReadFailed;
  auto header = read_at(*file, offset, kLocalHeaderSize);
  if (!header) return kZipReadFailed;
  if (header->size() < kLocalHeaderSize || !has_signature(*header, 0, kLocalSignature)) return kZipBadData;
  const char* h = header->data();
  const std::uint16_t flags = le16(h + 6);
  const std::uint16_t method = le16(h + 8);
  const std::uint32_t date_time = le32(h + 10);
  const bool sizes_follow = flags & 8;
  std::uint32_t expected_crc = le32(h + 14);
  std::int64_t compressed = le32(h + 18), uncompressed = le32(h + 22);
  bool sizes_known = true;
  if (sizes_follow) {
    if (central) {
      compressed = central->compressed;
      uncompressed = central->uncompressed;
    } else {
      compressed = uncompressed = kUnknownSize;
      sizes_known = false;
    }
  }
  if (method > 15 || !((0x143 >> method) & 1)) return kZipUnsupported;
  if (flags & 1) return kZipEncrypted;
  if (method == 1 && !sizes_known) return kZipUnsupported;
  // 0xFFFFFFFF stands for sizes kept in ZIP64 extra fields.
  if (compressed == 0xFFFFFFFF || uncompressed == 0xFFFFFFFF) return kZipUnsupported;

  const std::uint64_t data_start = offset + kLocalHeaderSize + le16(h + 26) + le16(h + 28);
  if (data_start > *file_size || !file->seek(data_start)) return kZipReadFailed;

  bool folder_only = false;
  auto out_file = create_output(output, folder_only);
  if (folder_only) return kZipOk;
  if (!out_file) return kZipWriteFailed;

  Progress progress;
  progress.notify = notify;
  progress.command = command;
  progress.compressed_size = compressed;
  pump_messages();
  const std::uint64_t available = *file_size - data_start;
  Input in(*file, std::min<std::uint64_t>(static_cast<std::uint64_t>(compressed), available), progress);
  Output out(*out_file, static_cast<std::uint64_t>(uncompressed), st.report, st.record);

  int rc = kZipOk;
  std::size_t unused = 0;  // bytes read ahead by a bit reader
  switch (method) {
    case 0: rc = copy_stored(in, out, progress, static_cast<std::uint64_t>(compressed)); break;
    case 1: {
      BitReader bits(in);
      rc = Unshrink(bits, out, progress);
      unused = bits.unused_bytes();
      break;
    }
    case 6: {
      BitReader bits(in);
      rc = Explode(bits, out, progress, flags);
      unused = bits.unused_bytes();
      break;
    }
    default: rc = inflate_member(in, out, progress); break;
  }
  if (rc == kZipOk && progress.abort) rc = kZipAborted;
  if (rc == kZipOk && sizes_known && out.written() != static_cast<std::uint64_t>(uncompressed)) rc = kZipBadData;
  if (rc == kZipOk && sizes_follow) {
    // The descriptor after the data: CRC-32 and the sizes, with or without its signature.
    auto descriptor = read_at(*file, data_start + in.consumed() - unused, 8);
    if (!descriptor || descriptor->size() < 4) {
      rc = kZipReadFailed;
    } else if (has_signature(*descriptor, 0, kDescriptorSignature)) {
      if (descriptor->size() < 8) rc = kZipReadFailed;
      else expected_crc = le32(descriptor->data() + 4);
    } else {
      expected_crc = le32(descriptor->data());
    }
  }
  out_file->close();
  file->close();
  if (rc == kZipOk && out.crc() != expected_crc) rc = kZipBadCrc;
  if (rc != kZipOk) {
    (void)platform::delete_file(output);
    return rc;
  }
  if (notify && *notify) {
    std::int16_t done = 100;
    (*notify)(command, done);
  }
  set_write_time(output, date_time);
  return kZipOk;
}

// A stored name stays inside the target folder: no root, no drive, no "..".
bool name_stays_inside(std::string_view name) {
  if (name.empty() || name.front() == '\\' || name.find(':') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('\\', start), name.size());
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// The output path of a member, or nothing when the name is not extracted: the full path must
// lie below the target folder (what the file layer would make of the name included).
std::optional<std::string> output_path(const std::string& folder, const std::string& name) {
  if (!name_stays_inside(name) || platform::char_count(name) > kMaxZipName) return std::nullopt;
  auto target = platform::full_path(folder);
  auto full = platform::full_path(folder + name);
  if (!target || !full) return std::nullopt;
  std::string prefix = *target;
  if (prefix.back() != '\\') prefix += '\\';
  if (full->size() <= prefix.size() || !platform::iequals(std::string_view(*full).substr(0, prefix.size()), prefix))
    return std::nullopt;
  if (name.back() == '\\') *full += '\\';
  return full;
}

}  // namespace

// --- finding the archive ---

std::int64_t FindArchiveStart(std::string_view name, std::int64_t* file_size) {
  if (file_size) *file_size = -1;
  if (name.empty()) return -1;
  auto file = open_for_reading(name);
  if (!file) return -1;
  const auto size = file->size();
  if (!size) return -1;
  if (file_size) *file_size = static_cast<std::int64_t>(*size);
  if (*size < 5) return -1;
  std::uint64_t n = std::min(*size, kStartSearchLimit);
  n -= n / 4;
  auto head = read_at(*file, 0, static_cast<std::size_t>(n));
  if (!head) return -1;
  if (has_signature(*head, 0, kLocalSignature)) {
    if (file_size) *file_size = 0;
    return 0;
  }
  for (std::size_t p = 0; p + 5 <= head->size(); ++p)
    if (has_signature(*head, p, kLocalSignature)) return static_cast<std::int64_t>(p);
  if (file_size) *file_size = -1;
  return -1;
}

bool IsZipArchive(std::string_view name, std::int64_t* start_offset) {
  if (start_offset) *start_offset = -1;
  std::string copy = with_backslashes(name);
  if (!copy.empty() && copy.back() == '\\') copy.pop_back();
  if (platform::folder_exists(copy)) return false;
  auto file = open_for_reading(copy);
  if (!file) return false;
  auto head = read_at(*file, 0, 4);
  if (!head) return false;
  if (has_signature(*head, 0, kLocalSignature)) {
    if (start_offset) *start_offset = 0;
    return true;
  }
  file->close();
  const std::int64_t offset = FindArchiveStart(copy);
  if (start_offset) *start_offset = offset;
  return offset > 0;
}

// --- the directory walk ---

int FirstEntry(std::string_view archive, ZipEntry& entry) {
  CloseEntries(entry);
  auto file = open_for_reading(archive);
  if (!file) return kZipCannotOpen;
  const auto size = file->size();
  if (!size || *size == 0) return kZipCannotOpen;

  // The end record, searched from the back in overlapping blocks; the last one wins.
  std::uint64_t block_start = *size > kEndSearchBlock ? *size - kEndSearchBlock : 0;
  std::optional<std::uint64_t> end_at;
  std::string block;
  for (;;) {
    auto bytes = read_at(*file, block_start, static_cast<std::size_t>(std::min<std::uint64_t>(kEndSearchBlock, *size - block_start)));
    if (!bytes) return kZipCannotOpen;
    block = std::move(*bytes);
    for (std::size_t p = block.size() >= kEndRecordSize ? block.size() - kEndRecordSize + 1 : 0; p-- > 0;) {
      if (has_signature(block, p, kEndSignature)) {
        end_at = block_start + p;
        block.erase(0, p);
        break;
      }
    }
    if (end_at || block_start == 0) break;
    block_start = block_start > kEndSearchBlock - kEndRecordSize ? block_start - (kEndSearchBlock - kEndRecordSize) : 0;
  }
  if (!end_at) return kZipCannotOpen;
  if (*end_at < kCentralHeaderSize) return kZipBadDirectory;

  // Offsets counted from the archive's own start (a program in front of it) are moved by the
  // bytes in front; absolute offsets stay.
  const std::uint32_t directory_size = le32(block.data() + 12);
  const std::uint32_t directory_offset = le32(block.data() + 16);
  const std::int64_t prefix = static_cast<std::int64_t>(*end_at) - directory_size - directory_offset;
  const std::uint64_t directory_start = directory_offset + static_cast<std::uint64_t>(std::max<std::int64_t>(prefix, 0));
  if (directory_start > *end_at) return kZipBadDirectory;
  auto directory = read_at(*file, directory_start, static_cast<std::size_t>(*end_at + 4 - directory_start));
  if (!directory || directory->size() != *end_at + 4 - directory_start) return kZipCannotOpen;

  entry.directory = std::move(*directory);
  entry.position = 0;
  entry.prefix = static_cast<std::uint64_t>(std::max<std::int64_t>(prefix, 0));
  entry.archive = std::move(file);
  return NextEntry(entry);
}

int NextEntry(ZipEntry& entry) {
  if (!entry.archive) return kZipNoMoreEntries;
  const std::string_view d = entry.directory;
  const std::size_t left = d.size() - std::min(entry.position, d.size());
  const char* h = d.data() + entry.position;
  if (left < kCentralHeaderSize || !has_signature(d, entry.position, kCentralSignature)) {
    CloseEntries(entry);
    return kZipNoMoreEntries;
  }
  const std::size_t name_length = le16(h + 28);
  const std::size_t length = kCentralHeaderSize + name_length + le16(h + 30) + le16(h + 32);
  if (left < length) {
    CloseEntries(entry);
    return kZipNoMoreEntries;
  }
  entry.method = le16(h + 10);
  entry.date_time = le32(h + 12);
  entry.compressed_size = le32(h + 20);
  entry.uncompressed_size = le32(h + 24);
  entry.attributes = static_cast<unsigned char>(h[5]) == 0 ? static_cast<std::uint8_t>(h[38]) : 0;
  entry.local_offset = le32(h + 42);
  entry.name = with_backslashes(platform::decode_input(d.substr(entry.position + kCentralHeaderSize, name_length)));
  entry.position += length;
  return kZipOk;
}

void CloseEntries(ZipEntry& entry) {
  entry.archive.reset();
  entry.directory.clear();
  entry.directory.shrink_to_fit();
  entry.position = 0;
}

std::int64_t ArchiveTotals(std::string_view archive, std::int64_t& compressed_total) {
  compressed_total = 0;
  auto size = platform::file_size(archive);
  if (!size) return 0;
  std::int64_t total = static_cast<std::int64_t>(*size);
  compressed_total = total;
  if (IsZipArchive(archive)) {
    ZipEntry entry;
    if (FirstEntry(archive, entry) == kZipOk) {
      total = compressed_total = 0;
      do {
        total += entry.uncompressed_size;
        compressed_total += entry.compressed_size;
      } while (NextEntry(entry) == kZipOk);
    }
    CloseEntries(entry);
  }
  return total;
}

ZipReportHook SetReportHook(ZipReportHook hook) {
  std::swap(state().report, hook);
  return hook;
}

void SetZipKeyQuery(ZipKeyQuery query) { state().key_query = std::move(query); }

std::uint8_t ZipSavedPercent(std::int64_t uncompressed, std::int64_t compressed) {
  if (uncompressed == 0) return 0;
  if (compressed > 92233720368547758LL) {
    compressed /= 100;
    uncompressed /= 100;
    if (uncompressed == 0) return 0;
  }
  return static_cast<std::uint8_t>(100 - compressed * 100 / uncompressed);
}

bool ZipMaskMatches(std::string_view mask, std::string_view name) {
  if (mask.empty() || mask == "*.*") return true;
  const std::u32string m = platform::to_u32(platform::ascii_upper(mask));
  const std::u32string n = platform::to_u32(platform::ascii_upper(name));
  // Greedy matching with one backtrack point: the last "*" seen.
  std::size_t mi = 0, ni = 0, star = std::u32string::npos, resume = 0;
  while (ni < n.size()) {
    if (mi < m.size() && (m[mi] == U'?' || m[mi] == n[ni])) {
      ++mi;
      ++ni;
    } else if (mi < m.size() && m[mi] == U'*') {
      star = mi++;
      resume = ni;
    } else if (star != std::u32string::npos) {
      mi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (mi < m.size() && m[mi] == U'*') ++mi;
  return mi == m.size();
}

// --- extraction ---

int ExtractMember(std::string_view archive, std::string_view output, std::uint64_t offset, const ZipNotify* notify,
                  int command) {
  return extract_member(archive, output, offset, notify, command, nullptr);
}

int ExtractMatching(std::string_view archive, std::string_view target_folder, std::string_view mask,
                    const ZipReportHook& report, const ZipQuestionHook& question) {
  if (archive.empty() || target_folder.empty()) return kZipEmptyArgument;
  std::string folder = with_backslashes(target_folder);
  if (folder.back() != '\\') folder += '\\';
  if (!IsZipArchive(archive)) return kZipNotArchive;

  auto& st = state();
  st.record = ZipReport{};
  ZipEntry entry;
  if (FirstEntry(archive, entry) != kZipOk) return kZipBadDirectory;
  auto saved = [](const ZipReport& r) { return ZipSavedPercent(r.uncompressed_size, r.compressed_size); };
  if (report) {
    st.record.name = std::string(archive);
    st.record.uncompressed_size = ArchiveTotals(archive, st.record.compressed_size);
    st.record.saved_percent = saved(st.record);
    report(kReportRunStart, st.record);
  }
  st.report = report ? report : ZipReportHook([](int, const ZipReport&) {});
  auto tell = [&](int code) { st.report(code, st.record); };

  int count = 0;
  std::int64_t total_uncompressed = 0, total_compressed = 0;
  do {
    if (!ZipMaskMatches(mask, entry.name)) continue;
    auto output = output_path(folder, entry.name);
    if (!output) continue;
    total_uncompressed += entry.uncompressed_size;
    total_compressed += entry.compressed_size;
    const std::uint64_t offset = entry.local_offset + entry.prefix;

    st.record = ZipReport{};
    st.record.name = *output;
    st.record.date_time = entry.date_time;
    st.record.uncompressed_size = entry.uncompressed_size;
    st.record.compressed_size = entry.compressed_size;
    st.record.attributes = entry.attributes;
    st.record.method = static_cast<std::int16_t>(entry.method);
    st.record.saved_percent = saved(st.record);
    st.record.is_folder = output->back() == '\\';
    st.record.status = kReportMemberStart;
    tell(kReportMemberStart);

    const bool exists = platform::path_exists(*output);
    if (exists && question && !question(st.record)) {
      st.record.status = kReportWritten;
      st.record.method = 9;
      tell(static_cast<int>(static_cast<std::uint32_t>(entry.uncompressed_size)));
    } else {
      if (exists) (void)platform::set_attributes(*output, platform::kAttrNormal);
      const KnownSizes sizes{entry.compressed_size, entry.uncompressed_size};
      const int rc = extract_member(archive, *output, offset, nullptr, kEscapeKey, &sizes);
      if (rc == kZipOk) {
        (void)platform::set_attributes(*output, entry.attributes);
      } else if (rc == kZipBadCrc || rc == kZipWriteFailed || rc == kZipUnsupported || rc == kZipEncrypted) {
        st.record.status = kReportMemberFailed;
        tell(rc);
        continue;
      } else if (rc == kZipReadFailed || rc == kZipBadData || rc == kZipAborted || rc == kZipBusy ||
                 rc == kZipBadDirectory || rc == kZipCannotOpen || rc == kZipCannotOpenMember) {
        st.record.status = rc;
        tell(kReportRunFailed);
        CloseEntries(entry);
        st.report = nullptr;
        return rc;
      } else {
        continue;
      }
    }
    ++count;
    st.record.status = kReportMemberDone;
    tell(kReportMemberDone);
  } while (NextEntry(entry) == kZipOk);

  CloseEntries(entry);
  st.record = ZipReport{};
  st.record.name = std::string(archive);
  st.record.date_time = static_cast<std::uint32_t>(-1);
  st.record.attributes = -1;
  st.record.uncompressed_size = total_uncompressed;
  st.record.compressed_size = total_compressed;
  st.record.saved_percent = saved(st.record);
  st.record.status = kReportRunEnd;
  tell(kReportRunEnd);
  st.report = nullptr;
  return count;
}
