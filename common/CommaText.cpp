#include "common/CommaText.h"

#include "common/NQTools.h"

#include <algorithm>

namespace {

bool NeedsQuotes(std::string_view part) {
  return std::any_of(part.begin(), part.end(), [](char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',';
  });
}

}  // namespace

std::string tnpPathToCommaText(std::string_view Path) {
  std::vector<std::string> parts;
  NQ_SplitString(Path, "\\", parts);
  if (parts.size() == 1 && parts[0].empty()) return "\"\"";
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += ',';
    const std::string& part = parts[i];
    if (!NeedsQuotes(part)) {
      out += part;
      continue;
    }
    out += '"';
    for (char c : part) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

std::vector<std::string> tnpCommaTextToParts(std::string_view Text) {
  std::vector<std::string> out;
  if (Text.empty()) return out;
  std::size_t i = 0;
  while (true) {
    std::string element;
    if (i < Text.size() && Text[i] == '"') {
      ++i;
      while (i < Text.size()) {
        if (Text[i] == '"') {
          if (i + 1 < Text.size() && Text[i + 1] == '"') {
            element += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        element += Text[i++];
      }
      // Anything between the closing quote and the next comma belongs to the element.
      while (i < Text.size() && Text[i] != ',') element += Text[i++];
    } else {
      while (i < Text.size() && Text[i] != ',') element += Text[i++];
    }
    out.push_back(std::move(element));
    if (i >= Text.size()) break;
    ++i;  // the comma
    if (i == Text.size()) {
      out.emplace_back();
      break;
    }
  }
  return out;
}
