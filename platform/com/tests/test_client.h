// A client library: creates the test classes by class identifier, as the suite's programs do.
#pragma once

#include <string>

namespace comtest {

// Counts to `n` on a new Counter object; raises ComError when it cannot be created.
int client_count_to(int n);
// The text of the ComError that a failing member raises on this side.
std::string client_failure_text(const std::string& message);

}  // namespace comtest
