#include "update/TNUPXMLReader.h"

#include <expat.h>

#include <memory>
#include <stdexcept>

#include "common/tnpTools.h"
#include "platform/file.h"
#include "platform/text.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Text between tags: trimmed, inner runs of white space as one blank.
std::string normalised(std::string_view text) {
  std::string out;
  bool pending_blank = false;
  for (char c : text) {
    if (is_space(c)) {
      pending_blank = !out.empty();
      continue;
    }
    if (pending_blank) out += ' ';
    pending_blank = false;
    out += c;
  }
  return out;
}

std::string attribute(const char** attributes, std::string_view name) {
  for (const char** a = attributes; a && a[0]; a += 2)
    if (name == a[0]) return a[1];
  return {};
}

// "20210615" becomes "2021/06/15"; any other length stays.
std::string added_date(const std::string& text) {
  if (platform::char_count(text) != 8) return text;
  return std::string(platform::char_substr(text, 0, 4)) + "/" + std::string(platform::char_substr(text, 4, 2)) + "/" +
         std::string(platform::char_substr(text, 6, 2));
}

}  // namespace

// The scanner's events, collected into description pieces before they reach the reader.
struct TNUPXMLEvents {
  TTNUPXMLReader& reader;
  XML_Parser parser;
  std::string text{};
  bool in_cdata = false;
  std::string fault{};

  void flush_text() {
    if (!text.empty()) reader.Piece(normalised(text));
    text.clear();
  }
  void stop(std::string why) {
    if (fault.empty()) fault = std::move(why);
    XML_StopParser(parser, XML_FALSE);
  }

  static void start(void* self, const XML_Char* name, const XML_Char** attributes) {
    auto& e = *static_cast<TNUPXMLEvents*>(self);
    e.flush_text();
    e.reader.Tag(name, true, attributes);
    if (e.reader.list_->Count() > TTNUPXMLReader::kMaxItems) e.stop("too many items");
  }
  static void end(void* self, const XML_Char* name) {
    auto& e = *static_cast<TNUPXMLEvents*>(self);
    e.flush_text();
    e.reader.Tag(name, false, nullptr);
  }
  static void characters(void* self, const XML_Char* s, int length) {
    auto& e = *static_cast<TNUPXMLEvents*>(self);
    if (e.text.size() + static_cast<std::size_t>(length) > TTNUPXMLReader::kMaxDescription) {
      e.stop("text too long");
      return;
    }
    e.text.append(s, static_cast<std::size_t>(length));
  }
  static void cdata_start(void* self) {
    auto& e = *static_cast<TNUPXMLEvents*>(self);
    e.flush_text();
    e.in_cdata = true;
  }
  static void cdata_end(void* self) {
    auto& e = *static_cast<TNUPXMLEvents*>(self);
    e.in_cdata = false;
    // A CDATA section is taken as it stands.
    e.reader.Piece(std::move(e.text));
    e.text.clear();
  }
  // Lists need no document type; refusing it keeps entity definitions (and their expansion)
  // out altogether.
  static void doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<TNUPXMLEvents*>(self)->stop("document type not allowed");
  }
};

void TTNUPXMLReader::ReadFile(std::string_view file_name, TTNUPList& list) {
  state_ = kOutside;
  list_ = &list;
  Log("Request to read file " + std::string(file_name));
  const auto size = platform::file_size(file_name);
  auto text = size && *size <= kMaxListBytes ? platform::read_file(file_name) : std::nullopt;
  if (!text) {
    if (size && *size > kMaxListBytes) throw std::runtime_error("Update list too large: " + std::string(file_name));
    throw std::runtime_error("Cannot open file \"" + std::string(file_name) + "\". " + tnGetLastErrorString());
  }
  ReadText(*text, list);
}

void TTNUPXMLReader::ReadText(std::string_view text, TTNUPList& list) {
  state_ = kOutside;
  list_ = &list;
  Log("Execution started...");
  if (text.size() > kMaxListBytes) {
    Log("List refused: too large");
  } else {
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                                 XML_ParserFree);
    TNUPXMLEvents events{*this, parser.get()};
    XML_SetUserData(parser.get(), &events);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler(parser.get(), TNUPXMLEvents::start, TNUPXMLEvents::end);
    XML_SetCharacterDataHandler(parser.get(), TNUPXMLEvents::characters);
    XML_SetCdataSectionHandler(parser.get(), TNUPXMLEvents::cdata_start, TNUPXMLEvents::cdata_end);
    XML_SetStartDoctypeDeclHandler(parser.get(), TNUPXMLEvents::doctype);
    if (XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_ERROR &&
        events.fault.empty()) {
      events.fault = std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at line " +
                     std::to_string(XML_GetCurrentLineNumber(parser.get()));
    }
    if (!events.fault.empty()) Log("List not read to its end: " + events.fault);
  }
  state_ = kOutside;
  Log("Job done");
}

void TTNUPXMLReader::Tag(std::string_view name, bool start, const char** attributes) {
  switch (state_) {
    case kOutside:
      if (name == "tarnix-pro-updates-v1") state_ = kInRoot;
      break;
    case kInRoot:
      if (name == "update-items") state_ = kInItems;
      break;
    case kInItems:
      if (name == "update-items") {
        state_ = kInRoot;
      } else if (start && name == "update-item") {
        auto& item = list_->Item(list_->AddItem());
        item.FileName = attribute(attributes, "filename");
        item.URL = attribute(attributes, "url");
        item.RemoteVersion = attribute(attributes, "version");
        item.DateAdded = added_date(attribute(attributes, "dateadded"));
        item.Sha256 = attribute(attributes, "sha256");
        state_ = kInItem;
      }
      break;
    case kInItem:
      if (name == "update-items") state_ = kInRoot;
      else if (name == "update-item") state_ = kInItems;
      break;
  }
}

void TTNUPXMLReader::Piece(std::string piece) {
  if (state_ != kInItem || piece.empty() || list_->Count() == 0) return;
  // The scanner hands every line end (CR LF, CR or LF) over as one LF; a line end becomes one
  // blank, as a CR LF of a list written on Windows always did.
  std::string line;
  for (char c : piece) line += (c == '\r' || c == '\n') ? ' ' : c;
  list_->Item(list_->Count()).Description = std::move(line);
}
