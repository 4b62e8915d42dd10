#include "startup/FileLoader.h"

#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"
#include "runtime/TNXSysEvents.h"
#include "startup/tnpExec_Strings.h"
#include "typelib/tnpEngine.h"
#include "typelib/tnpSettings.h"

#include <stdexcept>

std::string ItemPathFromArguments(const std::vector<std::string>& arguments) {
  std::string path;
  for (const std::string& a : arguments) path += a + " ";
  const auto b = path.find_first_not_of(' ');
  path = b == std::string::npos ? std::string() : path.substr(b, path.find_last_not_of(' ') - b + 1);
  if (!path.empty() && path.front() == '/') {
    if (auto windows = platform::to_windows(std::filesystem::path(path))) return *windows;
  }
  return path;
}

void TFileLoader::ReadItemInfo(const std::string& path) {
  IsPlugin = false;
  FileName.clear();
  DisplayName.clear();
  ItemVersion.clear();
  auto plugin = tnpEngine::CoPlugin::Create();
  auto wizard = tnpEngine::CoWizard::Create();
  plugin->set_LoadOnlyTypeInfo(true);
  const std::string tail = path.size() >= 3 ? platform::ascii_upper(path.substr(path.size() - 3)) : path;
  if (tail == tnpGetSystemCfgProp(scpFilesPluginsExtension)) {
    plugin->Load(path);
    IsPlugin = true;
    DisplayName = plugin->UIPath(1) + "\\" + plugin->Name();
    ItemVersion = plugin->Version();
  } else {
    wizard->Load(path);
    IsPlugin = false;
    DisplayName = wizard->UIPath() + "\\" + wizard->Name();
    ItemVersion = wizard->Version();
  }
  FileName = path;
}

void TFileLoader::InstallItemFile(const std::string& given) {
  std::string step = tnpExecStr(esStepLongName);
  try {
    const std::string path = NQ_GetLongFilename(given);
    step = tnpExecStr(esStepSystemInfo);
    auto options = tnpSettings::CoGlobalOptions::Create();
    const std::string name = platform::name_part(path);
    step = tnpExecStr(esStepReadNew);
    ReadItemInfo(path);
    const std::string new_display = DisplayName, new_version = ItemVersion;
    step = tnpExecStr(esStepCheckExisting);
    const std::string target = (IsPlugin ? options->PluginDir() : options->WizardDir()) + name;
    if (platform::file_exists(target)) {
      step = tnpExecStr(esStepReadExisting);
      ReadItemInfo(target);
      if (!NQ_AskOKCancel(NQ_InsertParams(tnpExecStr(esOverwriteAsk1) + tnpExecStr(esOverwriteAsk2),
                                          {name, new_display, ItemVersion, new_version})))
        return;
    }
    step = tnpExecStr(esStepCopy);
    if (!platform::copy_file(path, target, false)) throw std::runtime_error(tnpExecStr(esCopyFailed));
    TTNXSysEvents events;
    events.ExecNewItemInstalled();
    NQ_MBInfo(NQ_InsertParams(tnpExecStr(esCopied1) + tnpExecStr(esCopied2), {name, new_display, target}));
  } catch (const std::exception& e) {
    NQ_MBError(NQ_InsertParams(tnpExecStr(esBlockError), {step, e.what()}));
  }
}
