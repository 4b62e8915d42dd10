#include "platform/debug.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {

void debug_output(std::string_view text) {
  std::string line(text);
  line += '\n';
  if (const char* e = std::getenv("TNP_DEBUG_STDERR"); e && std::string_view(e) == "1") {
    (void)!::write(STDERR_FILENO, line.data(), line.size());
  }
  if (const char* file = std::getenv("TNP_DEBUG_FILE"); file && *file) {
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
      (void)!::write(fd, line.data(), line.size());
      ::close(fd);
    }
  }
}

}  // namespace platform
