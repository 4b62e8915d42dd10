#include "config/AddEditFavoriteWindow.h"

#include "config/tnpConfig_Strings.h"

#include "common/tnpTools.h"

namespace {

// Plug-in files carry the extension the installation names, so the filter is built from it.
std::string PluginFilter() {
  std::string mask = tnpGetSystemCfgProp(scpFilesPluginsSpec);
  if (mask.empty()) mask = "*.tnp";
  return "Plug-ins (" + mask + ")|" + mask + "|All Files (*.*)|*.*";
}

}  // namespace

TAddEditFavoriteWindow::TAddEditFavoriteWindow(platform::com::ComPtr<tnpSettings::IGlobalOptions> options,
                                               QWidget* parent)
    : TAddEditEntryDialog({"AddEditFavoriteWindow", "Add/Edit Favorite", "Plug-in:", "ediFile",
                           "To insert a delimiter in the 'Favorites' menu, insert a minus (-) as the name for this "
                           "favorite and leave 'Plug-in' empty.",
                           PluginFilter(), tnpConfigStr(csSelectPlugin)},
                          std::move(options), parent) {
  SetUpFormCtrl(true, false);
}
