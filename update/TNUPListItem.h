// One offered item of an update list (or one site whose list is to be fetched).
#pragma once

#include <string>
#include <string_view>

struct TTNUPListItem {
  std::string FileName;       // attribute filename; also a command item's name
  std::string URL;            // attribute url; for a site the address of its list
  std::string LocalFile;      // the downloaded or extracted file; empty until downloaded
  bool Selected = false;
  std::string HTTPStatus;     // status text of a failed download
  std::string RemoteVersion;  // attribute version
  std::string LocalVersion;   // version of the installed copy, or "n/a"
  bool IsPlugin = false;
  bool IsWizard = false;
  std::string TypeText;       // "PLUG" or "WIZ"
  bool IsUpdated = false;
  bool IsNew = false;
  std::string StatusText;     // "NEW", "Updated" or "Already installed"
  std::string Description;
  std::string DateAdded;      // attribute dateadded, shown as year/month/day
  std::string Sha256;         // attribute sha256: the digest of the item file, in hexadecimal
};

// Item file names come from the network: only a plain name (no folder, drive, wildcard, control
// character, and not "." or "..") is ever looked up, downloaded into place or installed.
[[nodiscard]] bool tnupIsPlainItemName(std::string_view name);
