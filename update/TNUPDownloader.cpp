#include "update/TNUPDownloader.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/system.h"
#include "update/TNUPDownloader_ProxyPass.h"

namespace {

constexpr int kAuthenticationAttempts = 3;
constexpr auto kCancelPollInterval = std::chrono::milliseconds(50);

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

std::string scheme_host_port(const std::string& address) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return address;
  auto part = [&](CURLUPart which, unsigned flags) {
    char* text = nullptr;
    std::string s;
    if (curl_url_get(url.get(), which, &text, flags) == CURLUE_OK && text) s = text;
    curl_free(text);
    return s;
  };
  return part(CURLUPART_SCHEME, 0) + "://" + part(CURLUPART_HOST, 0) + ":" + part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

}  // namespace

std::string tnupDownloadFolder() {
  const std::string folder = platform::temp_path() + "TarnixUpdate\\";
  (void)platform::create_directories(folder);
  auto host = platform::to_host(folder);
  struct stat st {};
  if (!host || ::lstat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    throw std::runtime_error("The download folder " + folder + " cannot be used");
  if ((st.st_mode & 0777) != 0700 && ::chmod(host->c_str(), 0700) != 0)
    throw std::runtime_error("The download folder " + folder + " cannot be made private");
  return folder;
}

std::string TTNUPDownloader::EncodeAddress(const std::string& address) {
  // Scheme, host and port stay; from the first "/" after them on, everything that may not
  // stand in an address is percent-encoded (an existing "%xx" stays as it is).
  const auto scheme_end = address.find("://");
  const std::size_t path_start =
      scheme_end == std::string::npos ? 0 : std::min(address.find('/', scheme_end + 3), address.size());
  static const char* hex = "0123456789ABCDEF";
  std::string out = address.substr(0, path_start);
  for (std::size_t i = path_start; i < address.size(); ++i) {
    const auto c = static_cast<unsigned char>(address[i]);
    if (c <= 0x20 || c >= 0x7F || std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

TTNUPDownloader::TTNUPDownloader(TTNUPLogfile& log, platform::com::ComPtr<tnpSettings::IGlobalOptions> options)
    : TTNUPBaseClass(log), options_(options ? std::move(options) : tnpSettings::CoGlobalOptions::Create()) {
  static const bool curl_ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)curl_ready;
  AskPassword = [](std::string& user, std::string& password) { return tnupAskPassword(user, password); };
}

void TTNUPDownloader::DownloadItems(TTNUPList& list) {
  if (SetStatusProgressBar) SetStatusProgressBar(list.Count());
  Log("Starting download process - Total items: " + std::to_string(list.Count()));
  use_proxy_ = options_->AutoUpd_UseProxy();
  proxy_.clear();
  if (use_proxy_) {
    const std::string server = options_->AutoUpd_ProxyServer();
    const std::int32_t port = options_->AutoUpd_ProxyPort();
    Log("Using proxy server " + server + " on port " + std::to_string(port));
    proxy_ = "http://" + server + ":" + std::to_string(port);
    proxy_user_ = options_->AutoUpd_ProxyUsername();
    proxy_password_ = options_->AutoUpd_ProxyPassword();
  }
  for (int i = list.Count(); i >= 1; --i) {
    auto& entry = list.Item(i);
    if (!entry.URL.empty() && entry.LocalFile.empty() && entry.Selected) {
      const std::string address = EncodeAddress(entry.URL);
      const std::string target = platform::temp_file_name(tnupDownloadFolder(), "TAU");
      if (target.empty()) throw std::runtime_error("No temporary file could be made in " + tnupDownloadFolder());
      std::string line = "Downloading from <" + address + "> to <" + target + ">";
      if (!entry.FileName.empty()) line = entry.FileName + ": " + line;
      Log(line);
      const bool ok = DownloadFile(address, target);
      entry.LocalFile = target;
      if (ok) {
        entry.HTTPStatus.clear();
        Log("Download okay, file saved");
        for (int j = 1; j <= list.Count(); ++j) {
          auto& other = list.Item(j);
          if (other.URL == entry.URL && other.LocalFile.empty()) {
            Log("Found entry with same URL, reusing downloaded file for <" + other.FileName + ">");
            other.LocalFile = target;
          }
        }
      } else {
        entry.HTTPStatus = last_status_code_;
        Log("Download failed. HTTP Status Code: " + last_status_code_);
        list.Delete(i);
      }
    }
    if (StepIt) StepIt();
  }
  Log("Job done");
}

// One transfer with its callbacks.
struct TNUPTransfer {
  TTNUPDownloader& owner;
  platform::File& file;
  std::uint64_t written = 0;
  long code = 0;               // of the answer being received
  std::string status_line{};   // its first line
  bool connected_logged = false;
  bool too_large = false;
  std::optional<std::string> cancel{};  // the cancel error's message
  std::chrono::steady_clock::time_point last_poll{};

  static std::size_t header(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<TNUPTransfer*>(self);
    const std::string line(data, size * count);
    if (line.starts_with("HTTP/")) {
      if (!t.connected_logged) t.owner.HandleStatus("Connected.");
      t.connected_logged = true;
      t.status_line = line.substr(0, line.find_first_of("\r\n"));
      const auto blank = t.status_line.find(' ');
      t.code = blank == std::string::npos ? 0 : std::atol(t.status_line.c_str() + blank + 1);
    }
    return size * count;
  }
  static std::size_t body(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<TNUPTransfer*>(self);
    const std::size_t n = size * count;
    // Only a successful answer's body is the file; a challenge's or an error page's is not.
    if (t.code < 200 || t.code > 299) return n;
    if (t.written + n > t.owner.MaxFileSize) {
      t.too_large = true;
      return 0;
    }
    if (!t.file.write(std::string_view(data, n))) return 0;
    t.written += n;
    return t.poll() ? n : 0;
  }
  static int progress(void* self, curl_off_t, curl_off_t now_down, curl_off_t, curl_off_t now_up) {
    auto& t = *static_cast<TNUPTransfer*>(self);
    if (now_down == 0 && now_up == 0) return 0;  // no data moved yet
    return t.poll() ? 0 : 1;
  }
  // The cancel check while data moves, at most every 50 ms; false breaks the transfer off.
  bool poll() {
    const auto now = std::chrono::steady_clock::now();
    if (owner.work_started_ && now - last_poll < kCancelPollInterval) return true;
    last_poll = now;
    try {
      owner.HandleWork();
    } catch (const std::exception& e) {
      cancel = e.what();
      return false;
    }
    return true;
  }
};

void TTNUPDownloader::HandleWork() {
  if (!work_started_) {
    Log("Downloading...");
    work_started_ = true;
  }
  try {
    if (CheckCancel) CheckCancel();
  } catch (...) {
    Log("User abort request retrieved");
    throw;
  }
}

std::pair<std::string, std::string> TTNUPDownloader::HandleProxyAuthorization() {
  Log("Proxy asks authentication...");
  if (confirmed_proxy_.first.empty() || confirmed_proxy_.second.empty()) {
    Log("Password/User not complete, displaying dialog");
    std::string user = proxy_user_, password = proxy_password_;
    if (AskPassword && AskPassword(user, password)) confirmed_proxy_ = {user, password};
  }
  return confirmed_proxy_;
}

std::pair<std::string, std::string> TTNUPDownloader::HandleAuthorization(const std::string& server) {
  Log("HTTP asks for authentication...");
  auto& pair = confirmed_servers_[server];
  if (pair.first.empty() || pair.second.empty()) {
    Log("Password/User not complete, displaying dialog");
    std::string user, password;
    if (AskPassword && AskPassword(user, password)) pair = {user, password};
  }
  return pair;
}

bool TTNUPDownloader::DownloadFile(const std::string& address, const std::string& target) {
  work_started_ = false;
  auto file = platform::File::open(target, platform::Access::Write, platform::kShareNone,
                                   platform::Disposition::CreateAlways, platform::kOpenPrivate);
  if (!file) throw std::runtime_error("Cannot create file \"" + target + "\". " + tnGetLastErrorString());

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  TNUPTransfer transfer{*this, *file};
  char error[CURL_ERROR_SIZE] = {};
  std::string failure;
  long last_code = -1;
  const std::string server = scheme_host_port(address);
  std::optional<std::pair<std::string, std::string>> server_login, proxy_login;
  if (use_proxy_ && !proxy_user_.empty()) proxy_login = std::pair{proxy_user_, proxy_password_};
  if (auto it = confirmed_servers_.find(server); it != confirmed_servers_.end() && !it->second.first.empty())
    server_login = it->second;
  if (!confirmed_proxy_.first.empty()) proxy_login = confirmed_proxy_;

  for (int attempt = 0;; ++attempt) {
    CURL* c = curl.get();
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, ConnectTimeout);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, StallTimeout);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxFileSize));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &TNUPTransfer::header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &TNUPTransfer::body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &TNUPTransfer::progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    // No proxy from the environment either: the options alone decide.
    curl_easy_setopt(c, CURLOPT_PROXY, use_proxy_ ? proxy_.c_str() : "");
    if (use_proxy_ && proxy_login) {
      curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxy_login->first.c_str());
      curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxy_login->second.c_str());
      curl_easy_setopt(c, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    }
    if (server_login) {
      curl_easy_setopt(c, CURLOPT_USERNAME, server_login->first.c_str());
      curl_easy_setopt(c, CURLOPT_PASSWORD, server_login->second.c_str());
      curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    error[0] = '\0';
    transfer.code = 0;
    transfer.status_line.clear();
    if (attempt == 0) HandleStatus("Connecting to " + server + ".");
    const CURLcode rc = curl_easy_perform(c);
    long code = 0, connect_code = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &connect_code);
    if (connect_code == 407) code = 407;
    if (code != 0) last_code = code;

    if ((code == 401 || code == 407) && attempt + 1 < kAuthenticationAttempts && !transfer.cancel) {
      // Answer the challenge and ask again, with an empty file.
      (void)file->seek(0);
      (void)file->truncate(0);
      transfer.written = 0;
      if (code == 407) proxy_login = HandleProxyAuthorization();
      else server_login = HandleAuthorization(server);
      continue;
    }
    if (transfer.cancel) failure = *transfer.cancel;
    else if (transfer.too_large || rc == CURLE_FILESIZE_EXCEEDED) failure = "The file is larger than " + std::to_string(MaxFileSize) + " bytes";
    else if (rc != CURLE_OK) failure = error[0] ? std::string(error) : std::string(curl_easy_strerror(rc));
    else if (code < 200 || code > 299) failure = transfer.status_line.empty() ? "HTTP status " + std::to_string(code) : transfer.status_line;
    break;
  }
  HandleStatus("Disconnected.");
  file->close();
  if (failure.empty()) return true;
  Log("Download failed: " + NQ_ReplaceAll(failure, "\r\n", " - "));
  last_status_code_ = std::to_string(last_code);
  (void)platform::delete_file(target);
  return false;
}
