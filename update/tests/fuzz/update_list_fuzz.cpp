// libFuzzer over the update-list reader, the address pass and the command items: any text
// gives some items or none, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "update/TNUPAppVersionChecker.h"
#include "update/TNUPURLChanger.h"
#include "update/TNUPXMLReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TTNUPLogfile log;
  TTNUPList list(log);
  TTNUPXMLReader reader(log);
  reader.ReadText(std::string_view(reinterpret_cast<const char*>(data), size), list);
  TTNUPAppVersionChecker commands(log);
  commands.ProcessCommandItems(false, list);
  TTNUPURLChanger urls(log);
  urls.MakeURLsAbsolute("http://example.test/lists/updates.xml", list);
  return 0;
}
