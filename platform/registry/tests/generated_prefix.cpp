#include "generated_prefix.h"

#include <cstdio>

namespace platform::testing {

std::string generated_system_reg(std::size_t bytes) {
  std::string out =
      "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n\n"
      "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion] 1798270433\n#time=1dd950b75822702\n"
      "\"CurrentVersion\"=\"6.1\"\n\"ProductName\"=\"Microsoft Windows 7\"\n\n";
  char buf[512];
  for (unsigned i = 0; out.size() < bytes; ++i) {
    const unsigned a = i * 2654435761u, b = i * 40503u;
    char guid[40];
    std::snprintf(guid, sizeof guid, "{%08X-%04X-%04X-%04X-%012X}", a, b & 0xFFFF, (a >> 7) & 0xFFFF, i & 0xFFFF,
                  a ^ 0x5A5A5A5u);
    std::snprintf(buf, sizeof buf,
                  "[Software\\\\Classes\\\\CLSID\\\\%s] 1798270433\n#time=1dd950b75771862\n@=\"Component %u\"\n\n"
                  "[Software\\\\Classes\\\\CLSID\\\\%s\\\\InprocServer32] 1798270433\n#time=1dd950b75771862\n"
                  "@=\"C:\\\\windows\\\\system32\\\\lib%u.dll\"\n\"ThreadingModel\"=\"Both\"\n\n",
                  guid, i, guid, i % 97);
    out += buf;
    if (i % 3 == 0) {
      std::snprintf(buf, sizeof buf,
                    "[Software\\\\Classes\\\\Component.%u] 1798270433\n#time=1dd950b75771862\n@=\"Component %u\"\n"
                    "\"Flags\"=dword:%08x\n\"Data\"=hex:%02x,%02x,%02x,%02x,00,00,00,00\n\n",
                    i, i, a, a & 0xFF, b & 0xFF, i & 0xFF, (a >> 8) & 0xFF);
      out += buf;
    }
  }
  return out;
}

}  // namespace platform::testing
