// The engine's in-process server library: the class factories of its type library and the
// four exports.
#include "common/tnpLocalizer.h"
#include "engine/LocalUserProfiles.h"
#include "engine/Plugin.h"
#include "engine/SimpleLogfile.h"
#include "engine/PluginInstall.h"
#include "engine/PluginSearch.h"
#include "engine/PluginsCacheEx.h"
#include "engine/Wizard.h"
#include "engine/WizardsCache.h"
#include "platform/com/server.h"
#include "typelib/tnpEngine_server.h"

#include <vector>

namespace {

using platform::com::ServerClass;

// Every class of the type library has a factory; a class this library does not implement yet
// has none to call, and its factory refuses to make it.
std::vector<ServerClass> EngineClasses() {
  struct Maker {
    const platform::com::Guid& clsid;
    platform::com::HRESULT (*create)(const platform::com::Guid& iid, void** out);
  };
  const Maker makers[] = {
      {tnpEngine::CLSID_SimpleLogfile, &platform::com::create_object<TSimpleLogfile>},
      {tnpEngine::CLSID_Plugin, &platform::com::create_object<TPlugin>},
      {tnpEngine::CLSID_LocalUserProfiles, &platform::com::create_object<TLocalUserProfiles>},
      {tnpEngine::CLSID_Plugins, &platform::com::create_object<TPlugins>},
      {tnpEngine::CLSID_Wizards, &platform::com::create_object<TWizards>},
      {tnpEngine::CLSID_PluginInstall, &platform::com::create_object<TPluginInstall>},
      {tnpEngine::CLSID_Wizard, &platform::com::create_object<TWizard>},
      {tnpEngine::CLSID_PluginsCache, &platform::com::create_object<TPluginsCache>},
      {tnpEngine::CLSID_WizardsCache, &platform::com::create_object<TWizardsCache>},
      {tnpEngine::CLSID_PluginsCacheEx, &platform::com::create_object<TPluginsCacheEx>},
      {tnpEngine::CLSID_PluginSearch, &platform::com::create_object<TPluginSearch>},
  };
  std::vector<ServerClass> classes;
  for (const platform::com::ClassInfo& info : tnpEngine::type_library().classes) {
    ServerClass entry{&info, nullptr};
    for (const Maker& m : makers)
      if (m.clsid == info.clsid) entry.create = m.create;
    classes.push_back(entry);
  }
  return classes;
}

platform::com::InprocServer& EngineServer() {
  static platform::com::InprocServer server(tnpEngine::type_library(), tnpEngine::server_counters(),
                                            EngineClasses());
  return server;
}

// Library load, in this order: the server object with its factories, then the switch of the
// engine's texts to the user's language.
struct LibraryLoad {
  LibraryLoad() {
    (void)EngineServer();
    LocalizerInit();
  }
};
const LibraryLoad g_libraryLoad;

}  // namespace

TNP_COM_SERVER_EXPORTS(EngineServer())
