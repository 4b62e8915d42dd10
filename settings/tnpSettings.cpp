// The in-process server tnpSettings: its four classes behind the four exports.
#include "platform/com/server.h"
#include "settings/Executer.h"
#include "settings/ExternalPrograms.h"
#include "settings/Favorites.h"
#include "settings/GlobalOptions.h"

namespace {

platform::com::InprocServer& server() {
  using platform::com::server_class;
  const platform::com::TypeLibInfo& library = tnpSettings::type_library();
  static platform::com::InprocServer instance(
      library, tnpSettings::server_counters(),
      {server_class<TGlobalOptions>(library, tnpSettings::CLSID_GlobalOptions),
       server_class<TExternalPrograms>(library, tnpSettings::CLSID_ExternalPrograms),
       server_class<TExecuter>(library, tnpSettings::CLSID_Executer),
       server_class<TFavorites>(library, tnpSettings::CLSID_Favorites)});
  return instance;
}

}  // namespace

TNP_COM_SERVER_EXPORTS(server())
