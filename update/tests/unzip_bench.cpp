// Timed tool run for the extraction benchmark: extracts every member of a host archive with
// ExtractMatching into a folder of a machine made for the run, and prints the seconds taken.
//   unzip_bench <archive> [runs]
// unzip_bench.sh compares it with Info-ZIP's unzip on the same archive.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/file.h"
#include "platform/machine.h"
#include "update/unzip.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: unzip_bench <archive> [runs]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  std::string base = (fs::temp_directory_path() / "tnp-unzip-bench-XXXXXX").string();
  if (!::mkdtemp(base.data())) return 1;
  const fs::path root = fs::path(base) / "machine";
  platform::Machine::create(root);
  platform::Machine::set_current(root);
  std::error_code ec;
  fs::create_hard_link(argv[1], root / "drive_c" / "archive.zip", ec);
  if (ec) fs::copy_file(argv[1], root / "drive_c" / "archive.zip");

  double best = 1e9;
  int count = 0;
  for (int i = 0; i < runs; ++i) {
    fs::remove_all(root / "drive_c" / "out");
    const auto start = std::chrono::steady_clock::now();
    count = ExtractMatching("C:\\archive.zip", "C:\\out\\", "*.*");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, seconds);
  }
  fs::remove_all(base);
  if (count < 0) {
    std::fprintf(stderr, "extraction failed: %d\n", count);
    return 1;
  }
  std::printf("%d members, best of %d: %.3f s\n", count, runs, best);
  return 0;
}
