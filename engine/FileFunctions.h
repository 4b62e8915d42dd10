// The INI, file, folder and text-file helpers of the script object. Each change has a describe
// step (the action text the change protocol shows, logs and records) and a perform step. All of
// them keep plugins out of the suite's installation folder.
#pragma once

#include "engine/CommonPluginValues.h"
#include "platform/com/variant.h"
#include "platform/text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The default an INI read asks for, so that a missing entry can be told from an empty one.
inline constexpr const char* kIniReadSentinel = "NQTNF#Yz~\xC3\x84-*?\xC3\x9C?@_";

// True when the path names the installation folder or anything below it: both are made full
// paths (drive, "..", "/", doubled separators), links are followed and letter case is ignored.
// An empty base folder protects nothing.
[[nodiscard]] bool tnpPathInsideFolder(std::string_view Path, std::string_view BaseFolder);

class TInnerPlugin_INI {
 public:
  explicit TInnerPlugin_INI(TCommonPluginValues& Values) : values_(Values) {}
  [[nodiscard]] platform::com::Variant ReadValue(const std::string& FileName, const std::string& Section,
                                                 const std::string& Entry);
  void DescribeWriteValue(const std::string& FileName, const std::string& Section, const std::string& Entry,
                          const platform::com::Variant& Value);
  void WriteValue(const std::string& FileName, const std::string& Section, const std::string& Entry,
                  const platform::com::Variant& Value);

 private:
  void OpenIni(const std::string& FileName);
  TCommonPluginValues& values_;
  std::string fileName_;       // the file in use, as passed
  std::string upperFileName_;  // its upper-cased name
};

class TInnerPlugin_File {
 public:
  explicit TInnerPlugin_File(TCommonPluginValues& Values) : values_(Values) {}
  [[nodiscard]] bool Exists(const std::string& FileName) const;
  void DescribeCopy(const std::string& Source, const std::string& Dest);
  void Copy(const std::string& Source, const std::string& Dest);
  [[nodiscard]] std::string MakeBackupFileName(const std::string& FileName) const;
  void DescribeBackup(const std::string& FileName);
  void Backup(const std::string& FileName);
  void DescribeDelete(const std::string& FileName);
  void Delete(const std::string& FileName);
  void DescribeRename(const std::string& OldName, const std::string& NewName);
  void Rename(const std::string& OldName, const std::string& NewName);
  void DescribeSetAttribute(const std::string& FileName, const std::string& Attribute);
  void SetAttribute(const std::string& FileName, const std::string& Attribute);
  [[nodiscard]] std::int32_t Enum(const std::string& PathAndPattern);
  [[nodiscard]] std::string EnumElement(std::int32_t Index) const;

 private:
  void Guard(const std::string& FileName) const;
  TCommonPluginValues& values_;
  std::vector<std::string> list_;
};

class TInnerPlugin_Folder {
 public:
  explicit TInnerPlugin_Folder(TCommonPluginValues& Values) : values_(Values) {}
  [[nodiscard]] bool Exists(const std::string& Folder) const;
  [[nodiscard]] std::int32_t Enum(const std::string& Folder);
  [[nodiscard]] std::string EnumElement(std::int32_t Index) const;
  void DescribeCreate(const std::string& Folder);
  void Create(const std::string& Folder);
  void DescribeDelete(const std::string& Folder);
  void Delete(const std::string& Folder);

 private:
  void Check(const std::string& Folder) const;
  TCommonPluginValues& values_;
  std::vector<std::string> list_;
};

// One in-memory text file; lines are numbered from 1.
class TInnerPlugin_TxtFile {
 public:
  explicit TInnerPlugin_TxtFile(TCommonPluginValues& Values) : values_(Values) {}
  [[nodiscard]] std::int32_t Open(const std::string& FileName);
  void Close();
  [[nodiscard]] std::int32_t GetLineCount() const;
  [[nodiscard]] std::string GetLine(std::int32_t LineNumber) const;
  [[nodiscard]] std::int32_t FindLine(const std::string& SearchFor, bool MatchCase) const;
  void DescribeSetLine(std::int32_t LineNumber, const std::string& Text);
  void SetLine(std::int32_t LineNumber, const std::string& Text);
  void DescribeInsertLine(std::int32_t LineNumber, const std::string& Text);
  void InsertLine(std::int32_t LineNumber, const std::string& Text);
  void DescribeDeleteLine(std::int32_t LineNumber);
  void DeleteLine(std::int32_t LineNumber);
  void DescribeSave();
  void Save();
  void DescribeSaveAs(const std::string& NewFileName);
  void SaveAs(const std::string& NewFileName);

  [[nodiscard]] bool IsOpen() const { return !fileName_.empty(); }
  [[nodiscard]] const std::vector<std::string>& Lines() const { return lines_; }

 private:
  void RequireOpen() const;
  void Guard(const std::string& FileName) const;
  void Write(const std::string& FileName) const;
  TCommonPluginValues& values_;
  std::string fileName_;
  std::vector<std::string> lines_;
  platform::Encoding encoding_ = platform::Encoding::Utf8;
  bool bom_ = false;
};
