#include "update/TNUPUnZipper.h"

#include <vector>

#include "platform/file.h"
#include "update/TNUPDownloader.h"
#include "update/unzip.h"

void TTNUPUnZipper::UnzipItems(TTNUPList& list) {
  if (SetStatusProgressBar) SetStatusProgressBar(list.Count());
  Log("Searching for ZIP files to extract");
  std::vector<std::string> archives;
  for (int i = list.Count(); i >= 1; --i) {
    auto& item = list.Item(i);
    const std::string archive = item.LocalFile;
    if (!archive.empty() && IsZipArchive(archive)) {
      // Members land beside the downloads, in the private folder.
      const std::string folder = tnupDownloadFolder();
      const std::string member = item.FileName;
      // A plain name holds no wildcard, so the mask picks exactly that member, case ignored.
      const int r = tnupIsPlainItemName(member) ? ExtractMatching(archive, folder, member) : 0;
      if (r > 0) {
        Log("Extracted <" + member + "> from archive: " + archive);
        archives.push_back(archive);
        item.LocalFile = folder + member;
      } else if (r == 0) {
        Log("ERROR: File <" + member + "> not found in archive " + archive);
        list.Delete(i);
      } else {
        Log("ERROR: ZIP Error <" + std::to_string(r) + "> while trying to extract <" + member + "> from archive " + archive);
        list.Delete(i);
      }
    }
    if (StepIt) StepIt();
  }
  for (auto it = archives.rbegin(); it != archives.rend(); ++it) {
    if (!platform::file_exists(*it)) continue;
    Log("Deleting ZIP file: " + *it);
    (void)platform::delete_file(*it);
  }
  Log("Job done");
}
