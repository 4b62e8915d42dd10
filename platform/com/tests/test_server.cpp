// The test server library: tnpComTest's classes behind the four exports.
#include "platform/com/server.h"
#include "platform/com/tests/counter.h"

namespace {

platform::com::InprocServer& server() {
  static platform::com::InprocServer instance(
      tnpComTest::type_library(), tnpComTest::server_counters(),
      {{&tnpComTest::type_library().classes[0], &platform::com::create_object<comtest::Counter>},
       {&tnpComTest::type_library().classes[1], &platform::com::create_object<comtest::Hidden>},
       {&tnpComTest::type_library().classes[2], &platform::com::create_object<comtest::Counter>}});
  return instance;
}

}  // namespace

TNP_COM_SERVER_EXPORTS(server())
