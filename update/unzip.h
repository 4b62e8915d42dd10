// The ZIP reader of the update program: a read-only extractor for archives in PKWARE's ZIP
// format, also when they are appended to a program (a self-extracting archive). Methods stored,
// shrunk, imploded and deflated; no encryption, no ZIP64, no archives over several disks.
// Failures are the negative result codes of ziptypes.h, never exceptions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "update/ziptypes.h"

// Whether the file holds a ZIP archive, and where its first local header is (-1 when not).
[[nodiscard]] bool IsZipArchive(std::string_view name, std::int64_t* start_offset = nullptr);
// The offset of the first local header within the searched part of the file (its first three
// quarters, never beyond byte 196,608), or -1.
[[nodiscard]] std::int64_t FindArchiveStart(std::string_view name, std::int64_t* file_size = nullptr);

// Extracts every member whose name matches the mask into the target folder (names keep their
// folders). The number of members extracted, or a negative code.
[[nodiscard]] int ExtractMatching(std::string_view archive, std::string_view target_folder, std::string_view mask,
                                  const ZipReportHook& report = {}, const ZipQuestionHook& question = {});
// Extracts the member whose local header is at `offset` to `output`. Without a notify window
// a non-zero `command` is the key whose being held down aborts the extraction.
[[nodiscard]] int ExtractMember(std::string_view archive, std::string_view output, std::uint64_t offset,
                                const ZipNotify* notify, int command);

[[nodiscard]] int FirstEntry(std::string_view archive, ZipEntry& entry);
[[nodiscard]] int NextEntry(ZipEntry& entry);
void CloseEntries(ZipEntry& entry);
// Sums of the uncompressed (result) and compressed sizes over all entries; the file size for a
// file that is no archive, 0 for one that cannot be opened.
[[nodiscard]] std::int64_t ArchiveTotals(std::string_view archive, std::int64_t& compressed_total);

ZipReportHook SetReportHook(ZipReportHook hook);
// Where the keyboard state comes from (the update window installs it); without one no key
// counts as held.
void SetZipKeyQuery(ZipKeyQuery query);

// The mask rule of ExtractMatching: "*" any run ("\" included), "?" one character, ASCII case
// ignored; an empty mask and "*.*" match every name.
[[nodiscard]] bool ZipMaskMatches(std::string_view mask, std::string_view name);
// 100 - compressed * 100 / uncompressed, 0 for an empty member.
[[nodiscard]] std::uint8_t ZipSavedPercent(std::int64_t uncompressed, std::int64_t compressed);
