#include "update/TNUPURLChanger.h"

#include "common/NQTools.h"
#include "platform/text.h"

void TTNUPURLChanger::MakeURLsAbsolute(std::string_view list_address, TTNUPList& list) {
  const int count = list.Count();
  Log("Will change all RELATIV urls to ABSOLUT ones... Count:" + std::to_string(count));
  const std::string base = NQ_ExtractURLPath(list_address);
  for (int i = 1; i <= count; ++i) {
    auto& item = list.Item(i);
    const std::string lower = platform::ascii_lower(item.URL);
    if (lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("ftp://")) continue;
    item.URL = base + item.URL;
    Log("Changed URL to " + item.URL);
  }
  Log("Job done");
}
