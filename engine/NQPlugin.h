// The item file reader: splits a plugin or wizard file into header and body and reads its keys.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TNQPlugin {
 public:
  // The lines of the last file read, in order (filled by LoadFile and LoadText only).
  std::vector<std::string> Lines;
  // The body lines, each followed by CR LF, when the body was asked for.
  std::string Code;
  // Lines up to and including the separator; 0 when the file has no separator.
  int BodyStart = 0;

  void Clear();
  // Reads the file; a file that cannot be opened raises engine_files::EFOpenError.
  void LoadFile(std::string_view FileName, bool WithCode);
  // Splits text as a file's content: lines end at CR LF, CR or LF; the text ends at its first NUL.
  void LoadText(std::string_view Text, bool WithCode);

  // The value of the quoted key over all lines, the first matching line winning; empty when absent.
  [[nodiscard]] std::string ReadKey(std::string_view Key) const;
  // ReadKey converted with the standard integer conversion; 0 when it does not convert.
  [[nodiscard]] int ReadIntKey(std::string_view Key) const;
  // Entry i = ReadKey(Prefix + i), i = 1..Count.
  [[nodiscard]] std::vector<std::string> ReadIndexedKeys(std::string_view Prefix, int Count) const;
  // Trim blanks and control characters, one double quote off each end, trim again.
  [[nodiscard]] static std::string StripQuotes(std::string_view Text);
  // Body line n (1-based) is file line BodyStart + n.
  [[nodiscard]] std::string GetBodyLine(int N) const;

  struct HeaderHit {
    std::string Key;
    std::string Snippet;
  };
  // Searches the header values for Query (already lower case). True on a hit, with the key and a
  // snippet of up to 15 characters on either side; Key and Snippet stay unchanged otherwise.
  [[nodiscard]] bool FindInHeader(std::string_view Query, std::string& Key,
                                  std::string& Snippet) const;

 private:
  void FindSeparator(bool WithCode);

  // The lines of key form ("\"name\"=..."), in file order, with the length of their key part,
  // so a key lookup compares only key parts and never walks the file's text.
  struct KeyLine {
    std::size_t Line;
    std::size_t Length;
    bool Ascii;
  };
  std::vector<KeyLine> keyLines_;
};
