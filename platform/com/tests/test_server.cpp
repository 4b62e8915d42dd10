// The test server library: tnpComTest's classes behind the four exports.
#include "platform/com/server.h"
#include "platform/com/tests/counter.h"

namespace {

platform::com::InprocServer& server() {
  static platform::com::InprocServer instance(
      tnpComTest::type_library(), tnpComTest::server_counters(),
      {platform::com::server_class<comtest::Counter>(tnpComTest::type_library(), tnpComTest::CLSID_Counter),
       platform::com::server_class<comtest::Hidden>(tnpComTest::type_library(), tnpComTest::CLSID_Hidden),
       platform::com::server_class<comtest::Counter>(tnpComTest::type_library(), tnpComTest::CLSID_Apartment),
       platform::com::server_class<comtest::Broken>(tnpComTest::type_library(), tnpComTest::CLSID_Broken)});
  return instance;
}

}  // namespace

TNP_COM_SERVER_EXPORTS(server())
