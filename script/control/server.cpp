// The script control's in-process server library: its class factory and the four exports.
#include "platform/com/server.h"
#include "script/control/control_object.h"

namespace {

platform::com::InprocServer& ControlServer() {
  const platform::com::TypeLibInfo& library = ::ScriptControl::type_library();
  static platform::com::InprocServer server(
      library, ::ScriptControl::server_counters(),
      {platform::com::server_class<script::control::ScriptControl>(library, ::ScriptControl::CLSID_ScriptControl)});
  return server;
}

}  // namespace

TNP_COM_SERVER_EXPORTS(ControlServer())
