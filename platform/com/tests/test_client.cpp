#include "platform/com/tests/test_client.h"

#include "typelib/tnpComTest.h"

namespace comtest {

int client_count_to(int n) {
  auto counter = tnpComTest::CoCounter::Create();
  for (int i = 0; i < n; ++i) (void)counter->Add(1);
  return counter->Value();
}

std::string client_failure_text(const std::string& message) {
  auto counter = tnpComTest::CoCounter::Create();
  try {
    counter->Fail(message);
  } catch (const platform::com::ComError& e) {
    return e.what();
  }
  return "no failure";
}

}  // namespace comtest
