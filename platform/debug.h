// Debugger output (OutputDebugString). Nothing listens by default; two settings make it visible:
//   TNP_DEBUG_STDERR=1     every text also goes to stderr, one line each;
//   TNP_DEBUG_FILE=<host>  every text is appended to that file, one line each, in one write,
//                          so the lines of several processes never interleave (tests read it).
#pragma once

#include <string_view>

namespace platform {

void debug_output(std::string_view text);

}  // namespace platform
