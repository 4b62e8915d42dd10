// vbsrun FILE.vbs [--timeout MS]: runs a script with the WScript object, for tests and benchmarks.
#include "platform/text.h"
#include "script/runner.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: vbsrun FILE.vbs [--timeout MS]\n";
    return 2;
  }
  script::RunOptions options;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--timeout" && i + 1 < argc) options.timeout_ms = std::strtol(argv[++i], nullptr, 10);
    else if (a == "--safe") options.safe_subset = true;
    else {
      std::cerr << "vbsrun: unknown option " << a << '\n';
      return 2;
    }
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "vbsrun: cannot open " << argv[1] << '\n';
    return 2;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string source = platform::decode_input(bytes.str());
  // A UTF-8 byte order mark is not part of the code.
  if (source.rfind("\xEF\xBB\xBF", 0) == 0) source.erase(0, 3);
  return script::run_script(source, std::cout, std::cerr, options);
}
