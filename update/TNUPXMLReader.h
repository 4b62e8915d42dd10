// Reads update lists: root "tarnix-pro-updates-v1", "update-items", "update-item" elements with
// the attributes filename, url, version, dateadded and sha256 and the description as text.
#pragma once

#include <string>
#include <string_view>

#include "update/TNUPBaseClass.h"
#include "update/TNUPList.h"

class TTNUPXMLReader : public TTNUPBaseClass {
 public:
  // Limits for what a list may hold; a list beyond them is refused.
  static constexpr std::size_t kMaxListBytes = 4 * 1024 * 1024;
  static constexpr int kMaxItems = 10000;
  static constexpr std::size_t kMaxDescription = 64 * 1024;

  using TTNUPBaseClass::TTNUPBaseClass;
  [[nodiscard]] std::string GetName() const override { return "XML Reader"; }

  // Appends the items of one update-list file. A file that cannot be opened raises the file
  // error; a file that is no update list (or not well-formed, or with a document type, which
  // lists never need) adds what was read before the fault and logs the fault.
  void ReadFile(std::string_view file_name, TTNUPList& list);
  // The same for list text already in memory.
  void ReadText(std::string_view text, TTNUPList& list);

  // State numbers: outside the root, in the root, in "update-items", in an "update-item".
  enum State { kOutside = 0, kInRoot = 100, kInItems = 300, kInItem = 350 };

 private:
  friend struct TNUPXMLEvents;
  void Tag(std::string_view name, bool start, const char** attributes);
  void Piece(std::string piece);
  int state_ = kOutside;
  TTNUPList* list_ = nullptr;
};
