#include "update/TNUPInstaller.h"

#include "platform/error.h"
#include "platform/file.h"
#include "update/TNUPAuthenticity.h"

TTNUPInstaller::TTNUPInstaller(TTNUPLogfile& log)
    : TTNUPBaseClass(log),
      CreateGlobalOptions([] { return tnpSettings::CoGlobalOptions::Create(); }),
      CreatePlugin([] { return tnpEngine::CoPlugin::Create(); }),
      CreateWizard([] { return tnpEngine::CoWizard::Create(); }) {}

int TTNUPInstaller::InstallItems(TTNUPList& list) {
  if (SetStatusProgressBar) SetStatusProgressBar(list.Count());
  int installed = 0;
  Log("Searching for files to be installed");
  Log("Creating Tarnix Pro (TNP) objects...");
  auto options = CreateGlobalOptions();
  auto wizard = CreateWizard();
  auto plugin = CreatePlugin();
  plugin->set_LoadOnlyTypeInfo(true);

  for (int i = 1; i <= list.Count(); ++i) {
    auto& item = list.Item(i);
    if (!item.LocalFile.empty() && item.HTTPStatus.empty() && item.Selected) {
      Log("Found file to install: " + item.LocalFile);
      // The bytes that are checked are the bytes that get installed.
      const auto bytes = platform::read_file(item.LocalFile);
      const bool plain = tnupIsPlainItemName(item.FileName);
      const bool verified = bytes && plain && tnupDigestMatches(*bytes, item.Sha256);
      if (!plain) Log("Item file name refused, file ignored: " + item.FileName);
      else if (!verified) Log("Item file does not match the digest of its list, file ignored: " + item.LocalFile);
      bool accepted = false;
      std::string folder;
      if (item.IsPlugin) {
        folder = options->PluginDir();
        try {
          if (!verified) throw std::runtime_error("not verified");
          plugin->Load(item.LocalFile);
          accepted = true;
        } catch (const std::exception&) {
          Log("Unable to read plug-in, file ignored: " + item.LocalFile);
        }
      } else if (item.IsWizard) {
        folder = options->WizardDir();
        try {
          if (!verified) throw std::runtime_error("not verified");
          wizard->Load(item.LocalFile);
          accepted = true;
        } catch (const std::exception&) {
          Log("Unable to read wizard, file ignored: " + item.LocalFile);
        }
      }
      if (accepted) {
        const std::string target = folder + item.FileName;
        // Written beside the old copy and renamed over it: a running program sees the old or the
        // new file, never a part.
        if (platform::write_file_atomic(target, *bytes)) {
          ++installed;
          Log("File installed as " + target);
        } else {
          Log("Error <" + std::to_string(platform::last_error()) + ">" + " while trying to copy " + target);
        }
      }
    }
    if (StepIt) StepIt();
  }
  options = nullptr;
  Log("Job done");
  plugin = nullptr;
  wizard = nullptr;
  return installed;
}
