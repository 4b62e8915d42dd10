#include "update/TNUPItemChecker.h"

#include "common/NQVersionToolbox.h"
#include "common/tnpTools.h"
#include "platform/text.h"

namespace {

// The extension from the last dot on, in capitals, without its dot.
std::string extension_of(const std::string& file_name) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string::npos) return {};
  return platform::ascii_upper(std::string_view(file_name).substr(dot + 1));
}

}  // namespace

TTNUPItemChecker::TTNUPItemChecker(TTNUPLogfile& log)
    : TTNUPBaseClass(log),
      PluginExtension(tnpGetSystemCfgProp(scpFilesPluginsExtension)),
      CreateGlobalOptions([] { return tnpSettings::CoGlobalOptions::Create(); }),
      CreatePlugin([] { return tnpEngine::CoPlugin::Create(); }),
      CreateWizard([] { return tnpEngine::CoWizard::Create(); }) {}

void TTNUPItemChecker::CheckItems(TTNUPList& list) {
  Log("Starting checking items in list... Count: " + std::to_string(list.Count()));
  Log("Creating TNP GlobalOptions object...");
  auto options = CreateGlobalOptions();

  Log("Checking types");
  for (int i = 1; i <= list.Count(); ++i) {
    auto& item = list.Item(i);
    if (extension_of(item.FileName) == PluginExtension) {
      item.IsPlugin = true;
      item.TypeText = "PLUG";
    } else {
      item.IsWizard = true;
      item.TypeText = "WIZ";
    }
  }

  Log("Checking items to be removed (excluded through Options)");
  for (int i = 1; i <= list.Count();) {
    const bool show = list.Item(i).IsPlugin ? options->AutoUpd_ShowPlugins() : options->AutoUpd_ShowWizards();
    if (show) ++i;
    else list.Delete(i);
  }

  Log("Creating TNP objects, round 2...");
  auto wizard = CreateWizard();
  auto plugin = CreatePlugin();
  plugin->set_LoadOnlyTypeInfo(true);

  Log("Reading local versions");
  for (int i = 1; i <= list.Count(); ++i) {
    auto& item = list.Item(i);
    item.LocalVersion = "n/a";
    // A name with a folder or drive in it would be looked up outside the item folders.
    if (!tnupIsPlainItemName(item.FileName)) continue;
    try {
      if (item.IsPlugin) {
        plugin->Load(item.FileName);
        item.LocalVersion = plugin->Version();
      } else {
        wizard->Load(item.FileName);
        item.LocalVersion = wizard->Version();
      }
    } catch (const std::exception&) {
      item.LocalVersion = "n/a";
    }
  }

  Log("Checking local versions vs. remote versions");
  for (int i = 1; i <= list.Count(); ++i) {
    auto& item = list.Item(i);
    if (item.LocalVersion == "n/a") {
      item.IsNew = true;
      item.StatusText = "NEW";
    } else if (TNQVersionToolbox::CompareVersions(item.LocalVersion, item.RemoteVersion) == 2) {
      item.IsUpdated = true;
      item.StatusText = "Updated";
    } else {
      item.StatusText = "Already installed";
    }
  }

  if (!options->AutoUpd_ShowCurrentItems()) {
    Log("Removing items that are already current");
    for (int i = list.Count(); i >= 1; --i) {
      const auto& item = list.Item(i);
      if (item.IsNew || item.IsUpdated) continue;
      Log("Removing " + item.FileName + " (ID: " + std::to_string(i) + ")");
      list.Delete(i);
    }
  }
  Log("Removing finished, remaining items in list: " + std::to_string(list.Count()));
  plugin = nullptr;
  wizard = nullptr;
  options = nullptr;
  Log("Job done");
}
