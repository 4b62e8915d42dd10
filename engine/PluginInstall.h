// The engine's probe: a client creates it to learn that the engine is registered and working.
#pragma once

#include "platform/com/object.h"
#include "typelib/tnpEngine_server.h"

class TPluginInstall : public platform::com::Object<tnpEngine::IPluginInstallImpl> {
 public:
  std::string get_Version() override { return "3.0"; }
};
