#include "engine/FileFunctions.h"

#include "engine/TarnixException.h"
#include "engine/tnpEngine_Strings.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "platform/path.h"

#include <cstdio>
#include <filesystem>
#include <optional>

using platform::com::Variant;

namespace {

constexpr std::uint32_t kAttrVolumeLabel = 0x08;
constexpr std::size_t kIniReadLimit = 2047;

[[noreturn]] void Fail(int Entry, const std::vector<std::string>& Args = {}) {
  throw ETarnixException::CreateFmt(tnpEngineText(Entry), Args);
}

std::string Action(int Entry, const std::vector<std::string>& Params) {
  return tnpEngineInsertParams(tnpEngineText(Entry), Params);
}

void RequireFileName(const std::string& FileName) {
  if (FileName.empty()) Fail(esFileNameEmpty);
}

// Where a path really lives: its host path with links followed, and its full Windows path
// folded, for the spellings that do not exist on disk yet.
struct CanonicalPath {
  std::filesystem::path host;
  std::string windows;
};

std::optional<CanonicalPath> Canonical(std::string_view Path) {
  const auto full = platform::full_path(Path, true);
  if (!full) return std::nullopt;
  CanonicalPath out;
  out.windows = platform::fold_case(*full);
  // The deepest folder that resolves gives the host path (links followed); the names below it
  // do not exist yet, or cross a file, and are appended as written.
  std::string prefix = *full;
  std::vector<std::string> rest;
  while (true) {
    if (const auto resolved = platform::resolve(prefix)) {
      std::error_code ec;
      std::filesystem::path host = std::filesystem::weakly_canonical(resolved->host, ec);
      if (!ec) {
        for (auto it = rest.rbegin(); it != rest.rend(); ++it) host /= *it;
        out.host = host;
      }
      if (rest.empty() && !resolved->long_name.empty()) out.windows = platform::fold_case(resolved->long_name);
      break;
    }
    const std::size_t cut = prefix.find_last_of('\\');
    if (cut == std::string::npos || cut < 3) break;
    rest.push_back(prefix.substr(cut + 1));
    prefix.resize(cut);
  }
  while (!out.windows.empty() && out.windows.back() == '\\') out.windows.pop_back();
  return out;
}

bool Below(std::string_view Path, std::string_view Folder, char Separator) {
  if (Folder.empty()) return false;
  if (Path == Folder) return true;
  return Path.size() > Folder.size() && Path.substr(0, Folder.size()) == Folder &&
         (Path[Folder.size()] == Separator || Folder.back() == Separator);
}

// Lines split at CR LF, LF or CR; a final line break adds no empty line.
std::vector<std::string> SplitLines(std::string_view Text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\r' && Text[i] != '\n') continue;
    lines.emplace_back(Text.substr(start, i - start));
    if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < Text.size()) lines.emplace_back(Text.substr(start));
  return lines;
}

// Trim as the class library does: blanks and control characters at both ends.
std::string Trimmed(std::string_view Text) {
  std::size_t a = 0, b = Text.size();
  while (a < b && static_cast<unsigned char>(Text[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(Text[b - 1]) <= ' ') --b;
  return std::string(Text.substr(a, b - a));
}

std::string WithoutControlCharacters(std::string_view Text) {
  std::string out;
  for (char c : Text)
    if (static_cast<unsigned char>(c) >= 32) out += c;
  return out;
}

}  // namespace

bool tnpPathInsideFolder(std::string_view Path, std::string_view BaseFolder) {
  if (BaseFolder.empty() || Path.empty()) return false;
  const auto path = Canonical(Path);
  const auto base = Canonical(BaseFolder);
  if (!path || !base) return false;
  if (Below(path->windows, base->windows, '\\')) return true;
  return !path->host.empty() && !base->host.empty() &&
         Below(path->host.generic_string(), base->host.generic_string(), '/');
}

// ---- INI ----------------------------------------------------------------------------------

void TInnerPlugin_INI::OpenIni(const std::string& FileName) {
  if (!FileName.empty() && tnpPathInsideFolder(platform::ini_file_path(FileName), values_.BasePath))
    Fail(esIniGuard, {FileName});
  if (FileName.empty()) Fail(esIniNameEmpty);
  const std::string upper = platform::to_upper(FileName);
  if (upper != upperFileName_) {
    upperFileName_ = upper;
    fileName_ = FileName;
  }
}

Variant TInnerPlugin_INI::ReadValue(const std::string& FileName, const std::string& Section,
                                    const std::string& Entry) {
  OpenIni(FileName);
  const std::string text = platform::ini_read_string(fileName_, Section, Entry, kIniReadSentinel, kIniReadLimit);
  if (text == kIniReadSentinel) return {};
  return Variant::from_string(text);
}

void TInnerPlugin_INI::DescribeWriteValue(const std::string& FileName, const std::string& Section,
                                          const std::string& Entry, const Variant& Value) {
  OpenIni(FileName);
  const std::string value = platform::com::to_string(Value.deref());
  values_.ActionText = Action(esActIniWrite, {FileName, Section, Entry, value});
}

void TInnerPlugin_INI::WriteValue(const std::string& FileName, const std::string& Section,
                                  const std::string& Entry, const Variant& Value) {
  OpenIni(FileName);
  if (!platform::ini_write_string(fileName_, Section, Entry, platform::com::to_string(Value.deref())))
    throw ETarnixException("Unable to write to " + fileName_);
}

// ---- Files --------------------------------------------------------------------------------

void TInnerPlugin_File::Guard(const std::string& FileName) const {
  if (tnpPathInsideFolder(FileName, values_.BasePath)) Fail(esFileGuard, {FileName});
}

bool TInnerPlugin_File::Exists(const std::string& FileName) const {
  RequireFileName(FileName);
  return platform::path_exists(FileName);
}

void TInnerPlugin_File::DescribeCopy(const std::string& Source, const std::string& Dest) {
  values_.ActionText = Action(esActFileCopy, {Source, Dest});
}

void TInnerPlugin_File::Copy(const std::string& Source, const std::string& Dest) {
  RequireFileName(Source);
  RequireFileName(Dest);
  Guard(Source);
  Guard(Dest);
  if (!platform::copy_file(Source, Dest, true)) Fail(esFileCopyFailed, {Source, Dest});
}

std::string TInnerPlugin_File::MakeBackupFileName(const std::string& FileName) const {
  RequireFileName(FileName);
  const std::string stem = values_.BackupDir + platform::name_part(FileName) + ".";
  for (int n = 1; n <= 999; ++n) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", n);
    const std::string candidate = stem + number + ".qzb";
    if (!platform::path_exists(candidate)) return candidate;
  }
  Fail(esFileBackupFull, {FileName});
}

void TInnerPlugin_File::DescribeBackup(const std::string& FileName) {
  const std::string backup = MakeBackupFileName(FileName);
  values_.ActionText = Action(esActFileBackup, {FileName, backup});
}

void TInnerPlugin_File::Backup(const std::string& FileName) {
  RequireFileName(FileName);
  Guard(FileName);
  const std::string backup = MakeBackupFileName(FileName);
  if (platform::path_exists(FileName)) {
    if (!platform::copy_file(FileName, backup, true)) Fail(esFileBackupFailed, {FileName, backup});
    return;
  }
  // A missing file leaves an empty backup, so the restore step finds one for every change; a
  // backup folder that does not exist is an error, not a backup.
  if (!platform::File::open(backup, platform::Access::Write, platform::kShareNone,
                            platform::Disposition::CreateNew))
    Fail(esFileBackupFailed, {FileName, backup});
}

void TInnerPlugin_File::DescribeDelete(const std::string& FileName) {
  values_.ActionText = Action(esActFileDelete, {FileName});
}

void TInnerPlugin_File::Delete(const std::string& FileName) {
  RequireFileName(FileName);
  Guard(FileName);
  if (!platform::delete_file(FileName)) Fail(esFileDeleteFailed, {FileName});
}

void TInnerPlugin_File::DescribeRename(const std::string& OldName, const std::string& NewName) {
  values_.ActionText = Action(esActFileRename, {OldName, NewName});
}

void TInnerPlugin_File::Rename(const std::string& OldName, const std::string& NewName) {
  RequireFileName(OldName);
  RequireFileName(NewName);
  Guard(OldName);
  Guard(NewName);
  if (!platform::move_file(OldName, NewName, false)) Fail(esFileRenameFailed, {OldName, NewName});
}

void TInnerPlugin_File::DescribeSetAttribute(const std::string& FileName, const std::string& Attribute) {
  values_.ActionText = Action(esActFileAttribute, {Attribute, FileName});
}

void TInnerPlugin_File::SetAttribute(const std::string& FileName, const std::string& Attribute) {
  RequireFileName(FileName);
  Guard(FileName);
  const auto current = platform::get_attributes(FileName);
  if (!current) platform::throw_last_error(FileName);
  std::uint32_t flag = 0;
  if (Attribute.size() == 2) {
    switch (Attribute[0]) {
      case 'R': case 'r': flag = platform::kAttrReadOnly; break;
      case 'H': case 'h': flag = platform::kAttrHidden; break;
      case 'S': case 's': flag = platform::kAttrSystem; break;
      case 'A': case 'a': flag = platform::kAttrArchive; break;
      default: break;
    }
  }
  if (flag == 0 || (Attribute[1] != '+' && Attribute[1] != '-')) Fail(esFileBadAttribute, {Attribute});
  std::uint32_t attributes = *current & (platform::kAttrReadOnly | platform::kAttrHidden |
                                         platform::kAttrSystem | platform::kAttrArchive);
  attributes = Attribute[1] == '+' ? attributes | flag : attributes & ~flag;
  if (!platform::set_attributes(FileName, attributes == 0 ? platform::kAttrNormal : attributes))
    platform::throw_last_error(FileName);
}

std::int32_t TInnerPlugin_File::Enum(const std::string& PathAndPattern) {
  std::string folder = platform::folder_part(PathAndPattern);
  if (tnpPathInsideFolder(folder.empty() ? PathAndPattern : folder, values_.BasePath))
    Fail(esFileGuard, {PathAndPattern});
  list_.clear();
  if (folder.size() >= 2 && folder.substr(folder.size() - 2) == "\\\\") folder.pop_back();
  if (const auto found = platform::find_files(PathAndPattern)) {
    for (const platform::FindData& entry : *found)
      if (!(entry.attributes & (platform::kAttrDirectory | kAttrVolumeLabel))) list_.push_back(folder + entry.name);
  }
  return static_cast<std::int32_t>(list_.size());
}

std::string TInnerPlugin_File::EnumElement(std::int32_t Index) const {
  if (Index < 1 || static_cast<std::size_t>(Index) > list_.size()) throw ERangeError(Index);
  return list_[static_cast<std::size_t>(Index) - 1];
}

// ---- Folders ------------------------------------------------------------------------------

void TInnerPlugin_Folder::Check(const std::string& Folder) const {
  if (Folder.empty()) Fail(esFolderNameEmpty);
  if (tnpPathInsideFolder(Folder, values_.BasePath)) Fail(esFolderGuard, {Folder});
}

bool TInnerPlugin_Folder::Exists(const std::string& Folder) const {
  Check(Folder);
  return platform::folder_exists(Folder);
}

std::int32_t TInnerPlugin_Folder::Enum(const std::string& Folder) {
  Check(Folder);
  list_.clear();
  std::string folder = Folder;
  if (folder.back() != '\\') folder += '\\';
  if (const auto found = platform::find_files(folder + "*.*")) {
    for (const platform::FindData& entry : *found)
      if ((entry.attributes & platform::kAttrDirectory) && entry.name != "." && entry.name != "..")
        list_.push_back(folder + entry.name + "\\");
  }
  return static_cast<std::int32_t>(list_.size());
}

std::string TInnerPlugin_Folder::EnumElement(std::int32_t Index) const {
  if (Index < 1 || static_cast<std::size_t>(Index) > list_.size()) throw ERangeError(Index);
  return list_[static_cast<std::size_t>(Index) - 1];
}

void TInnerPlugin_Folder::DescribeCreate(const std::string& Folder) {
  values_.ActionText = Action(esActFolderCreate, {Folder});
}

void TInnerPlugin_Folder::Create(const std::string& Folder) {
  Check(Folder);
  if (!platform::create_directories(Folder)) Fail(esFolderCreateFailed, {Folder});
}

void TInnerPlugin_Folder::DescribeDelete(const std::string& Folder) {
  values_.ActionText = Action(esActFolderDelete, {Folder});
}

void TInnerPlugin_Folder::Delete(const std::string& Folder) {
  Check(Folder);
  if (!platform::remove_directory(Folder)) Fail(esFolderDeleteFailed, {Folder});
}

// ---- Text file ----------------------------------------------------------------------------

void TInnerPlugin_TxtFile::Guard(const std::string& FileName) const {
  if (tnpPathInsideFolder(FileName, values_.BasePath)) Fail(esTxtGuard, {FileName});
}

void TInnerPlugin_TxtFile::RequireOpen() const {
  if (!IsOpen()) Fail(esTxtNoFileOpen);
}

std::int32_t TInnerPlugin_TxtFile::Open(const std::string& FileName) {
  Close();
  Guard(FileName);
  fileName_ = FileName;
  if (FileName.empty() || !platform::file_exists(FileName)) return 0;
  const auto bytes = platform::read_file(FileName);
  if (!bytes) {
    Close();
    Fail(esTxtOpenFailed, {FileName});
  }
  std::string_view raw(*bytes);
  if (const std::size_t nul = raw.find('\0'); nul != std::string_view::npos) raw = raw.substr(0, nul);
  bom_ = raw.substr(0, 3) == "\xEF\xBB\xBF";
  lines_ = SplitLines(platform::decode_input(raw, &encoding_));
  return GetLineCount();
}

void TInnerPlugin_TxtFile::Close() {
  fileName_.clear();
  lines_.clear();
  encoding_ = platform::Encoding::Utf8;
  bom_ = false;
}

std::int32_t TInnerPlugin_TxtFile::GetLineCount() const {
  RequireOpen();
  return static_cast<std::int32_t>(lines_.size());
}

std::string TInnerPlugin_TxtFile::GetLine(std::int32_t LineNumber) const {
  RequireOpen();
  if (LineNumber < 1 || static_cast<std::size_t>(LineNumber) > lines_.size()) throw ERangeError(LineNumber);
  return Trimmed(lines_[static_cast<std::size_t>(LineNumber) - 1]);
}

std::int32_t TInnerPlugin_TxtFile::FindLine(const std::string& SearchFor, bool MatchCase) const {
  RequireOpen();
  if (SearchFor.empty()) return 0;
  const std::string needle = MatchCase ? SearchFor : platform::ascii_upper(SearchFor);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string line = MatchCase ? Trimmed(lines_[i]) : platform::ascii_upper(Trimmed(lines_[i]));
    if (line.find(needle) != std::string::npos) return static_cast<std::int32_t>(i + 1);
  }
  return 0;
}

void TInnerPlugin_TxtFile::DescribeSetLine(std::int32_t LineNumber, const std::string& Text) {
  RequireOpen();
  if (LineNumber == 0) {
    values_.ActionText = Action(esActTxtAppend, {fileName_, Text});
    return;
  }
  const std::string current = GetLine(LineNumber);
  values_.ActionText = Action(esActTxtReplace, {fileName_, current, Text});
}

void TInnerPlugin_TxtFile::SetLine(std::int32_t LineNumber, const std::string& Text) {
  RequireOpen();
  const std::string line = WithoutControlCharacters(Text);
  if (LineNumber == 0) {
    lines_.push_back(line);
    return;
  }
  if (LineNumber < 1 || static_cast<std::size_t>(LineNumber) > lines_.size()) throw ERangeError(LineNumber);
  lines_[static_cast<std::size_t>(LineNumber) - 1] = line;
}

void TInnerPlugin_TxtFile::DescribeInsertLine(std::int32_t, const std::string& Text) {
  RequireOpen();
  values_.ActionText = Action(esActTxtInsert, {fileName_, Text});
}

void TInnerPlugin_TxtFile::InsertLine(std::int32_t LineNumber, const std::string& Text) {
  RequireOpen();
  if (LineNumber < 1 || static_cast<std::size_t>(LineNumber) > lines_.size() + 1) throw ERangeError(LineNumber);
  lines_.insert(lines_.begin() + (LineNumber - 1), WithoutControlCharacters(Text));
}

void TInnerPlugin_TxtFile::DescribeDeleteLine(std::int32_t LineNumber) {
  RequireOpen();
  const std::string current = GetLine(LineNumber);
  values_.ActionText = Action(esActTxtDelete, {fileName_, current});
}

void TInnerPlugin_TxtFile::DeleteLine(std::int32_t LineNumber) {
  RequireOpen();
  if (LineNumber < 1 || static_cast<std::size_t>(LineNumber) > lines_.size()) throw ERangeError(LineNumber);
  lines_.erase(lines_.begin() + (LineNumber - 1));
}

void TInnerPlugin_TxtFile::DescribeSave() {
  RequireOpen();
  values_.ActionText = Action(esActTxtSave, {fileName_});
}

void TInnerPlugin_TxtFile::Save() {
  RequireOpen();
  Guard(fileName_);
  Write(fileName_);
}

void TInnerPlugin_TxtFile::DescribeSaveAs(const std::string& NewFileName) {
  RequireOpen();
  values_.ActionText = Action(esActTxtSave, {NewFileName});
}

void TInnerPlugin_TxtFile::SaveAs(const std::string& NewFileName) {
  RequireOpen();
  Guard(NewFileName);
  Write(NewFileName);
}

void TInnerPlugin_TxtFile::Write(const std::string& FileName) const {
  std::string text;
  for (const std::string& line : lines_) text += line + "\r\n";
  if (text.empty()) text = "\r\n";
  // A file read as Windows-1252 goes back as Windows-1252 unless a new line holds a character
  // that it cannot; then the whole file is written as UTF-8 rather than losing that character.
  std::string bytes;
  std::optional<std::string> narrow;
  if (encoding_ == platform::Encoding::Windows1252) narrow = platform::utf8_to_cp1252(text);
  if (narrow) bytes = std::move(*narrow);
  else bytes = (bom_ ? "\xEF\xBB\xBF" : "") + text;
  // Replaced whole: a crash while saving leaves the old text, never a part of the new one.
  if (!platform::write_file_atomic(FileName, bytes)) Fail(esTxtSaveFailed, {FileName});
}
