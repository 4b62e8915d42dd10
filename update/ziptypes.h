// The records of the ZIP reader: the cursor of a directory walk, the report record and the
// result and report codes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/file.h"

// Result codes: 0 success, negative values are errors.
inline constexpr int kZipOk = 0;
inline constexpr int kZipBadCrc = -1;            // the written data has another CRC-32
inline constexpr int kZipWriteFailed = -2;       // the output cannot be created or written
inline constexpr int kZipReadFailed = -3;        // the archive cannot be read, or its data ends early
inline constexpr int kZipBadData = -4;           // no local header at the offset, or malformed data
inline constexpr int kZipAborted = -5;           // the user aborted
inline constexpr int kZipUnsupported = -6;       // compression method not supported
inline constexpr int kZipEncrypted = -7;
inline constexpr int kZipBusy = -8;              // another extraction is running
inline constexpr int kZipBadDirectory = -9;      // the central directory cannot be used
inline constexpr int kZipNoMoreEntries = -10;
inline constexpr int kZipCannotOpen = -11;       // cannot be opened or read, empty, no end record
inline constexpr int kZipNotArchive = -12;
inline constexpr int kZipCannotOpenMember = -14; // the archive cannot be opened for extraction
inline constexpr int kZipEmptyArgument = -500;
// The inflater's own answer for a dynamic block that declares too many codes or repeats past
// them: the member is skipped without a report.
inline constexpr int kZipInflateTableError = 1;

// Report codes handed to the report hook.
inline constexpr int kReportRunStart = -1004;
inline constexpr int kReportMemberStart = -1000;
inline constexpr int kReportWritten = -1001;      // also: skipped at the question hook's answer
inline constexpr int kReportMemberDone = -1002;
inline constexpr int kReportMemberFailed = -1003;
inline constexpr int kReportRunFailed = -100;
inline constexpr int kReportRunEnd = -1005;

inline constexpr std::size_t kMaxZipName = 259;  // characters of a name or path

// The cursor of a directory walk (FirstEntry, NextEntry, CloseEntries).
struct ZipEntry {
  std::string directory;              // the whole central directory, up to the end signature
  std::size_t position = 0;           // read position in it
  std::uint32_t date_time = 0;        // MS-DOS time in the low half, date in the high half
  std::int64_t uncompressed_size = 0;
  std::int64_t compressed_size = 0;
  std::uint32_t local_offset = 0;     // as recorded; add `prefix` for the position in the file
  std::string name;                   // every "/" turned into "\"
  std::uint16_t method = 0;
  std::uint8_t attributes = 0;        // MS-DOS attributes, 0 unless the host system is MS-DOS
  // Bytes in front of the archive (a self-extracting program whose offsets are counted from
  // the archive's own start); 0 when the offsets are absolute.
  std::uint64_t prefix = 0;
  std::optional<platform::File> archive;
};

// The record handed to the report and question hooks.
struct ZipReport {
  std::string name;
  std::uint32_t date_time = 0;
  std::int64_t uncompressed_size = 0;
  std::int64_t compressed_size = 0;
  std::int32_t attributes = 0;
  std::int16_t method = 0;
  std::uint8_t saved_percent = 0;
  std::int32_t status = 0;
  bool is_folder = false;
};

// Report hook: a report code or a byte count, and the record.
using ZipReportHook = std::function<void(int, const ZipReport&)>;
// Question hook for an existing output file: true overwrites it.
using ZipQuestionHook = std::function<bool(const ZipReport&)>;
// Notify window of ExtractMember: gets the notify command and the percentage; writing -1 into
// the percentage aborts the extraction.
using ZipNotify = std::function<void(int command, std::int16_t& percent)>;
// Tells whether a key (a Windows virtual-key code) is held down at this moment.
using ZipKeyQuery = std::function<bool(int key)>;
