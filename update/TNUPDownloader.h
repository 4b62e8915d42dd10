// Fetches the selected entries of a list over HTTP into new temporary files ("TAU" files in the
// private download folder); entries with the same address share one transfer, entries whose
// transfer fails leave the list.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/com/com.h"
#include "typelib/tnpSettings.h"
#include "update/TNUPBaseClass.h"
#include "update/TNUPList.h"

class TTNUPDownloader : public TTNUPBaseClass {
 public:
  static constexpr const char* kUserAgent = "Mozilla/3.0 (compatible; Indy Library; Tarnix Pro AuUpd;)";

  // The options come from the settings library unless given.
  explicit TTNUPDownloader(TTNUPLogfile& log, platform::com::ComPtr<tnpSettings::IGlobalOptions> options = {});
  [[nodiscard]] std::string GetName() const override { return "D/L Manager"; }

  void DownloadItems(TTNUPList& list);
  // One GET into the file; true on success. A target that cannot be created raises the file error.
  [[nodiscard]] bool DownloadFile(const std::string& address, const std::string& target);

  // The window's progress and cancel operations.
  std::function<void(int steps)> SetStatusProgressBar;
  std::function<void()> StepIt;
  std::function<void()> CheckCancel;  // raises the cancel error once the user cancelled
  // Asks for a user name and a password (the dialog); false when the user cancelled.
  std::function<bool(std::string& user, std::string& password)> AskPassword;

  // A stalled transfer fails: no connection within ConnectTimeout, or less than one byte per
  // second for StallTimeout seconds. A file larger than MaxFileSize fails too.
  long ConnectTimeout = 30;
  long StallTimeout = 60;
  std::uint64_t MaxFileSize = 64ull * 1024 * 1024;

  [[nodiscard]] const std::string& LastStatusCode() const { return last_status_code_; }

  // Only the percent-encoded path and query differ from the address.
  [[nodiscard]] static std::string EncodeAddress(const std::string& address);

 private:
  friend struct TNUPTransfer;
  void HandleWork();
  void HandleStatus(const std::string& status) { Log(status); }
  // The credentials for a challenge: the proxy's pair, or the pair of the server's scheme,
  // host and port.
  std::pair<std::string, std::string> HandleAuthorization(const std::string& server);
  std::pair<std::string, std::string> HandleProxyAuthorization();

  platform::com::ComPtr<tnpSettings::IGlobalOptions> options_;
  std::string last_status_code_;
  bool work_started_ = false;
  bool use_proxy_ = false;
  std::string proxy_;
  std::string proxy_user_, proxy_password_;  // from the options, offered in the dialog
  // Confirmed by the user while the window lives; never stored or logged.
  std::pair<std::string, std::string> confirmed_proxy_;
  std::map<std::string, std::pair<std::string, std::string>> confirmed_servers_;
};

// The private folder of the downloads inside the machine's temporary folder (created 0700,
// refused when it is a link or another user's).
[[nodiscard]] std::string tnupDownloadFolder();
