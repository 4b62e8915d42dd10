#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "platform/com/object.h"
#include "platform/file.h"
#include "platform/system.h"
#include "testsupport/temp_machine.h"
#include "platform/ui/script.h"
#include "platform/ui/tests/qt_app.h"
#include "testsupport/fake_global_options.h"
#include "update/TNUPDownloader.h"
#include "update/TNUPDownloader_ProxyPass.h"
#include "update/tests/http_server.h"

namespace {
namespace fs = std::filesystem;
using testsupport::TempMachine;
using update_testing::HttpServer;

struct UserAbort : std::logic_error {
  UserAbort() : std::logic_error("EXCEPTION: User abort!") {}
};

class Downloader : public ::testing::Test {
 protected:
  Downloader() : server(site(), machine.outside() / "requests.log") {
    options = platform::com::make_object<testsupport::FakeGlobalOptions>();
    downloader = std::make_unique<TTNUPDownloader>(log, platform::com::ComPtr<tnpSettings::IGlobalOptions>(options));
    downloader->SetStatusProgressBar = [this](int n) { steps_total = n; };
    downloader->StepIt = [this] {
      ++steps;
      if (cancelled) throw UserAbort();
    };
    downloader->CheckCancel = [this] {
      if (++polls >= cancel_after) cancelled = true;
      if (cancelled) throw UserAbort();
    };
    downloader->AskPassword = [this](std::string& user, std::string& password) {
      asked.push_back(user + "/" + password);
      if (answers.empty()) return false;
      user = answers.front().first;
      password = answers.front().second;
      answers.erase(answers.begin());
      return true;
    };
  }
  fs::path site() {
    const fs::path root = machine.outside() / "site";
    TempMachine::write(root / "PLUGIN.TXT", "plugin bytes");
    TempMachine::write(root / "my file.txt", "blank in the name");
    return root;
  }
  TTNUPListItem& entry(const std::string& name, const std::string& url, bool selected = true) {
    auto& item = list.Item(list.AddItem());
    item.FileName = name;
    item.URL = url;
    item.Selected = selected;
    return item;
  }
  [[nodiscard]] std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& line : log.Lines()) out.push_back(line.substr(line.find("]  ") + 3));
    return out;
  }
  [[nodiscard]] bool logged(const std::string& text) const {
    const auto m = messages();
    return std::find(m.begin(), m.end(), text) != m.end();
  }
  [[nodiscard]] std::vector<std::string> requests() const {
    std::vector<std::string> out;
    std::ifstream in(machine.outside() / "requests.log");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  [[nodiscard]] std::vector<std::string> downloads() const {
    std::vector<std::string> names;
    auto host = platform::to_host(tnupDownloadFolder());
    for (auto& e : fs::directory_iterator(*host)) names.push_back(e.path().filename().string());
    return names;
  }

  TempMachine machine;
  HttpServer server;
  platform::com::ComPtr<testsupport::FakeGlobalOptions> options;
  TTNUPLogfile log;
  TTNUPList list{log};
  std::unique_ptr<TTNUPDownloader> downloader;
  int steps_total = 0, steps = 0, polls = 0, cancel_after = 1 << 30;
  bool cancelled = false;
  std::vector<std::string> asked;
  std::vector<std::pair<std::string, std::string>> answers;
};

TEST_F(Downloader, SharedAddressesAndSkippedEntries) {
  const std::string plugin = server.url("/PLUGIN.TXT");
  entry("", plugin);                                   // a site entry: no name
  entry("Same.tnp", plugin);
  entry("Unselected.tnp", plugin, false);
  entry("NoAddress.tnp", "");
  entry("Fetched.tnp", server.url("/other")).LocalFile = "C:\\kept.tmp";
  entry("Blank.tnp", server.url("/my file.txt"));
  downloader->DownloadItems(list);

  ASSERT_EQ(list.Count(), 6);
  EXPECT_EQ(steps_total, 6);
  EXPECT_EQ(steps, 6);
  const std::string shared = list.Item(3).LocalFile;
  EXPECT_EQ(list.Item(1).LocalFile, shared);
  EXPECT_EQ(list.Item(2).LocalFile, shared);
  EXPECT_EQ(list.Item(5).LocalFile, "C:\\kept.tmp");
  EXPECT_EQ(list.Item(4).LocalFile, "");
  EXPECT_EQ(platform::read_file(shared).value_or(""), "plugin bytes");
  EXPECT_EQ(platform::read_file(list.Item(6).LocalFile).value_or(""), "blank in the name");
  EXPECT_EQ(platform::name_part(shared).substr(0, 3), "TAU");
  EXPECT_EQ(platform::folder_part(shared), tnupDownloadFolder());
  EXPECT_EQ(fs::status(*platform::to_host(tnupDownloadFolder())).permissions() & fs::perms::all, fs::perms::owner_all);

  // One transfer for the shared address (the entry at the higher position first), and the
  // address with a blank sent encoded; every request with the user agent.
  const auto r = requests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], "/my%20file.txt Mozilla/3.0 (compatible; Indy Library; Tarnix Pro AuUpd;)");
  EXPECT_EQ(r[1], "/PLUGIN.TXT Mozilla/3.0 (compatible; Indy Library; Tarnix Pro AuUpd;)");
  EXPECT_TRUE(logged("Blank.tnp: Downloading from <" + server.url("/my%20file.txt") + "> to <" + list.Item(6).LocalFile + ">"));
  EXPECT_TRUE(logged("Same.tnp: Downloading from <" + plugin + "> to <" + shared + ">"));
  // The unselected entry with the address gets the file as well.
  EXPECT_TRUE(logged("Found entry with same URL, reusing downloaded file for <Unselected.tnp>"));
  EXPECT_TRUE(logged("Found entry with same URL, reusing downloaded file for <>"));
  EXPECT_TRUE(logged("Downloading..."));
  EXPECT_EQ(messages().back(), "Job done");
}

TEST_F(Downloader, FailedTransfersLeaveNothing) {
  downloader->StallTimeout = 2;
  downloader->MaxFileSize = 1024 * 1024;
  entry("slow", server.url("/slow"));
  entry("big", server.url("/big"));
  entry("refused", "http://127.0.0.1:1/x");
  entry("missing", server.url("/missing"));
  entry("moved", server.url("/redirect"));
  downloader->DownloadItems(list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(logged("Download failed: HTTP/1.1 302 Found"));
  EXPECT_TRUE(logged("Download failed. HTTP Status Code: 302"));
  EXPECT_TRUE(logged("Download failed: HTTP/1.1 404 Not Found"));
  EXPECT_TRUE(logged("Download failed. HTTP Status Code: 404"));
  EXPECT_TRUE(logged("Download failed: The file is larger than 1048576 bytes"));
  EXPECT_TRUE(logged("Download failed. HTTP Status Code: -1"));  // nothing answered on port 1
  EXPECT_EQ(downloads(), std::vector<std::string>{});
  EXPECT_EQ(requests().size(), 4u);  // no second request after the redirect
}

TEST_F(Downloader, ServerPasswordsPerServer) {
  answers = {{"user", "secret"}};
  entry("a", server.url("/auth/PLUGIN.TXT"));
  downloader->DownloadItems(list);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(platform::read_file(list.Item(1).LocalFile).value_or(""), "plugin bytes");
  EXPECT_EQ(asked, std::vector<std::string>{"/"});  // the dialog opens empty for a web server
  EXPECT_TRUE(logged("HTTP asks for authentication..."));

  // The confirmed pair answers later challenges of the same server without a dialog ...
  list.Clear();
  entry("b", server.url("/auth/my file.txt"));
  downloader->DownloadItems(list);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(asked.size(), 1u);
  // ... but not another port's: cancelled three times, the transfer fails.
  HttpServer other(site());
  list.Clear();
  entry("c", other.url("/auth/PLUGIN.TXT"));
  downloader->DownloadItems(list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_TRUE(logged("Download failed. HTTP Status Code: 401"));
  EXPECT_EQ(log.GetText().find("secret"), std::string::npos);
}

TEST_F(Downloader, ProxyAskingForItsPassword) {
  options->flags["AutoUpd_UseProxy"] = true;
  options->texts["AutoUpd_ProxyServer"] = "127.0.0.1";
  options->numbers["AutoUpd_ProxyPort"] = server.port();
  options->texts["AutoUpd_ProxyUsername"] = "proxyuser";
  options->texts["AutoUpd_ProxyPassword"] = "wrong";
  answers = {{"proxyuser", "proxypw"}};
  entry("a", "http://updates.example.test/PLUGIN.TXT");
  downloader->DownloadItems(list);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(platform::read_file(list.Item(1).LocalFile).value_or(""), "plugin bytes");
  EXPECT_EQ(asked, std::vector<std::string>{"proxyuser/wrong"});  // opened with the stored pair
  EXPECT_TRUE(logged("Using proxy server 127.0.0.1 on port " + std::to_string(server.port())));
  EXPECT_TRUE(logged("Proxy asks authentication..."));

  // Later runs use the confirmed pair; with the proxy switched off the next run goes direct.
  list.Clear();
  entry("b", "http://updates.example.test/my%20file.txt");
  downloader->DownloadItems(list);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(asked.size(), 1u);
  options->flags["AutoUpd_UseProxy"] = false;
  list.Clear();
  entry("c", server.url("/PLUGIN.TXT"));
  downloader->DownloadItems(list);
  EXPECT_EQ(list.Count(), 1);
  const auto r = requests();
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.back().rfind("/PLUGIN.TXT", 0), 0u);
  EXPECT_EQ(r.front().rfind("PROXY http://updates.example.test/PLUGIN.TXT", 0), 0u);
}

TEST_F(Downloader, CancelMidTransfer) {
  cancel_after = 5;
  entry("first", server.url("/PLUGIN.TXT"));
  entry("stream", server.url("/stream"));
  EXPECT_THROW(downloader->DownloadItems(list), UserAbort);
  EXPECT_TRUE(logged("User abort request retrieved"));
  EXPECT_TRUE(logged("Download failed: EXCEPTION: User abort!"));
  EXPECT_FALSE(logged("Job done"));
  EXPECT_EQ(list.Count(), 1);  // the entry of the broken-off transfer is gone, the first never fetched
  EXPECT_EQ(list.Item(1).LocalFile, "");
  EXPECT_EQ(downloads(), std::vector<std::string>{});
}

// The real dialog, answered through the headless script.
TEST_F(Downloader, PasswordDialog) {
  platform::testing::qt_app();
  platform::ui::set_script({"set ediUsername user", "set ediPassword secret", "accept", "cancel"});
  std::string user = "stored", password = "pw";
  EXPECT_TRUE(tnupAskPassword(user, password));
  EXPECT_EQ(user, "user");
  EXPECT_EQ(password, "secret");
  EXPECT_FALSE(tnupAskPassword(user, password));
  EXPECT_EQ(user, "user");
  platform::ui::clear_script();

  // A web server's challenge during a transfer, answered in the dialog.
  TTNUPDownloader plain(log, platform::com::ComPtr<tnpSettings::IGlobalOptions>(options));
  platform::ui::clear_shown();
  platform::ui::set_script({"set ediUsername user", "set ediPassword secret", "accept"});
  entry("a", server.url("/auth/PLUGIN.TXT"));
  plain.DownloadItems(list);
  platform::ui::clear_script();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(platform::read_file(list.Item(1).LocalFile).value_or(""), "plugin bytes");
  ASSERT_EQ(platform::ui::shown().size(), 1u);
  EXPECT_EQ(platform::ui::shown()[0].kind.rfind("modal", 0), 0u);

  TPasswordDlg dialog;
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Password Dialog");
  EXPECT_EQ(dialog.ediUsername->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.ediPassword->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(dialog.OKBtn->isDefault());
  EXPECT_EQ(dialog.size(), QSize(287, 157));
}

}  // namespace
