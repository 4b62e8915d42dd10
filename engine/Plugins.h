// The plugin collection: the plugin files of the plugin folder and the key of the plugin header
// cache. Also the options source that the collections, header caches and header search share.
#pragma once

#include "common/FileLister.h"
#include "common/tnpTools.h"
#include "platform/com/object.h"
#include "typelib/tnpEngine_server.h"

#include <functional>
#include <memory>
#include <string>

// What the collections, caches and search read from the settings library (IGlobalOptions) and
// from cfg\system.cfg. The source in force is the settings library's GlobalOptions class; tests
// put a double in its place.
class IItemOptions {
 public:
  virtual ~IItemOptions() = default;
  [[nodiscard]] virtual std::string PluginDir() = 0;  // with its trailing backslash
  [[nodiscard]] virtual std::string WizardDir() = 0;
  [[nodiscard]] virtual bool CachePlugins() = 0;
  [[nodiscard]] virtual bool CacheWizards() = 0;
  [[nodiscard]] virtual bool DisplayWarningMessagePlugins() = 0;
  [[nodiscard]] virtual bool DisplayOnlyOSMatchingItems() = 0;
  // A value of cfg\system.cfg; empty when missing.
  [[nodiscard]] virtual std::string SystemCfgValue(SystemCfgPropertyEnum Key) = 0;
};

using TItemOptionsFactory = std::function<std::unique_ptr<IItemOptions>()>;
// Replaces the source (tests); an empty factory restores the settings library's.
void SetItemOptionsFactory(TItemOptionsFactory Factory);
// A new source; raises the creation error when the settings library cannot be created.
[[nodiscard]] std::unique_ptr<IItemOptions> CreateItemOptions();

// A folder listed by a file mask: what both collections hold.
class TItemFolder {
 public:
  TItemFolder(std::string Folder, std::string Mask) : folder_(std::move(Folder)), mask_(std::move(Mask)) {}
  void Read() { lister_.ListFiles(folder_, mask_); }
  [[nodiscard]] int Count() const { return lister_.Count(); }
  // Name Idx (no folder), 1-based; outside 1..Count the list's index error.
  [[nodiscard]] std::string Item(int Idx) const;
  [[nodiscard]] const std::string& Signature() const { return lister_.GetCacheValue(); }
  [[nodiscard]] const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::string mask_;
  TFileLister lister_;
};

class TPlugins : public platform::com::Object<tnpEngine::IPluginsImpl> {
 public:
  // Takes the folder, the mask and the running Windows now; raises when the settings library
  // cannot be created or the Windows version cannot be determined.
  TPlugins();

  std::int32_t get_Count() override { return files_.Count(); }
  std::string Item(std::int32_t Idx) override { return files_.Item(Idx); }
  void Read() override { files_.Read(); }
  std::string CurrentCacheValue() override;

  [[nodiscard]] const TItemFolder& Files() const { return files_; }

 private:
  explicit TPlugins(std::unique_ptr<IItemOptions> Options);

  std::unique_ptr<IItemOptions> options_;
  TItemFolder files_;
  std::string osCode_;
};
