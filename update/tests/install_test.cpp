#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <fstream>

#include "common/tests/install_fixture.h"
#include "platform/file.h"
#include "update/TNUPAuthenticity.h"
#include "update/TNUPDownloader.h"
#include "update/TNUPInstaller.h"
#include "update/TNUPUnZipper.h"
#include "update/tests/update_fixture.h"
#include "update/tests/zip_builder.h"

namespace {
using testsupport::TempMachine;

class UnzipAndInstall : public update_testing::EngineMachine {
 protected:
  UnzipAndInstall() {
    wire(installer);
    unzipper.StepIt = installer.StepIt = [this] { ++steps; };
  }
  // A download as the downloader leaves it: a TAU file in the private folder.
  std::string download(const std::string& bytes) {
    const std::string path = platform::temp_file_name(tnupDownloadFolder(), "TAU");
    EXPECT_TRUE(platform::write_file_atomic(path, bytes));
    return path;
  }
  TTNUPListItem& item(const std::string& name, const std::string& local, const std::string& content, bool plugin = true,
                      bool selected = true) {
    auto& it = list.Item(list.AddItem());
    it.FileName = name;
    it.LocalFile = local;
    it.Selected = selected;
    it.IsPlugin = plugin;
    it.IsWizard = !plugin;
    it.Sha256 = tnupSha256Hex(content);
    return it;
  }
  [[nodiscard]] bool logged(const std::string& text) const { return log.GetText().find(text) != std::string::npos; }

  TTNUPLogfile log;
  TTNUPList list{log};
  TTNUPUnZipper unzipper{log};
  TTNUPInstaller installer{log};
  int steps = 0;
};

TEST_F(UnzipAndInstall, ArchivesDirectFilesAndRefusals) {
  const std::string desk = plugin_text("2.0"), setup = wizard_text("3.2"), direct = plugin_text("1.5"),
                    other = plugin_text("1.0");
  const std::string archive = download(ziptest::build({{.name = "Desk.tnp", .content = desk, .method = 8},
                                                       {.name = "wizards/Setup.tnw", .content = "not this one"},
                                                       {.name = "SETUP.TNW", .content = setup},
                                                       {.name = "Other.tnp", .content = other}}));
  const std::string plain = download(direct);
  const std::string bad = download("no header at all");
  const std::string tampered = download(plugin_text("6.6"));
  machine.Write("C:\\Plugins\\Desk.tnp", plugin_text("1.0"));  // the older copy gets replaced
  item("Desk.tnp", archive, desk);
  item("Setup.tnw", archive, setup, false);
  item("Missing.tnp", archive, "");
  item("Other.tnp", archive, other, true, false);  // extracted but not selected
  item("Direct.tnp", plain, direct);
  item("Bad.tnp", bad, "no header at all");
  item("Tampered.tnp", tampered, plugin_text("1.0"));  // the list named other bytes

  unzipper.UnzipItems(list);
  EXPECT_EQ(list.Count(), 6);
  EXPECT_TRUE(logged("ERROR: File <Missing.tnp> not found in archive " + archive));
  EXPECT_TRUE(logged("Extracted <Desk.tnp> from archive: " + archive));
  EXPECT_EQ(list.Item(1).LocalFile, tnupDownloadFolder() + "Desk.tnp");
  EXPECT_EQ(list.Item(2).LocalFile, tnupDownloadFolder() + "Setup.tnw");
  EXPECT_FALSE(platform::file_exists(archive));  // deleted once, after every item had its turn
  EXPECT_EQ(log.GetText().find("Deleting ZIP file: " + archive), log.GetText().rfind("Deleting ZIP file: " + archive));
  EXPECT_EQ(list.Item(4).LocalFile, plain);  // no archive: used as it is

  EXPECT_EQ(installer.InstallItems(list), 3);
  EXPECT_EQ(machine.Read("C:\\Plugins\\Desk.tnp"), desk);
  EXPECT_EQ(machine.Read("C:\\Wizards\\Setup.tnw"), setup);
  EXPECT_EQ(machine.Read("C:\\Plugins\\Direct.tnp"), direct);  // under the item's name, not the TAU name
  EXPECT_TRUE(logged("File installed as C:\\Plugins\\Direct.tnp"));
  EXPECT_FALSE(machine.Exists("C:\\Plugins\\Other.tnp"));
  EXPECT_FALSE(machine.Exists("C:\\Plugins\\Bad.tnp"));
  EXPECT_FALSE(machine.Exists("C:\\Plugins\\Tampered.tnp"));
  EXPECT_TRUE(logged("Unable to read plug-in, file ignored: " + bad));
  EXPECT_TRUE(logged("Item file does not match the digest of its list, file ignored: " + tampered));
  EXPECT_EQ(steps, 7 + 6);
}

TEST_F(UnzipAndInstall, CopyFailuresAndNames) {
  const std::string text = plugin_text("2.0");
  machine.Write("C:\\Plugins\\Locked.tnp", plugin_text("1.0"));
  // Without write permission the file counts as read-only (for root too).
  std::filesystem::permissions(machine.Host("C:\\Plugins\\Locked.tnp"), std::filesystem::perms::owner_read);
  item("Locked.tnp", download(text), text);
  item("..\\Up.tnp", download(text), text);
  item("Failed.tnp", download(text), text).HTTPStatus = "404";
  EXPECT_EQ(installer.InstallItems(list), 0);
  EXPECT_TRUE(logged("Error <5> while trying to copy C:\\Plugins\\Locked.tnp"));
  EXPECT_TRUE(logged("Item file name refused, file ignored: ..\\Up.tnp"));
  EXPECT_FALSE(machine.Exists("C:\\Up.tnp"));
  EXPECT_FALSE(machine.Exists("C:\\Plugins\\Failed.tnp"));
  EXPECT_EQ(machine.Read("C:\\Plugins\\Locked.tnp"), plugin_text("1.0"));
}

TEST(Authenticity, ListSignaturesAndDigests) {
  ASSERT_GE(sodium_init(), 0);
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  const std::string key(reinterpret_cast<char*>(pk), sizeof pk);
  const std::string list = "<tarnix-pro-updates-v1/>";
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(list.data()), list.size(), sk);
  const std::string signature(reinterpret_cast<char*>(sig), sizeof sig);
  EXPECT_TRUE(tnupVerifyListSignature(list, signature, key));
  EXPECT_FALSE(tnupVerifyListSignature(list + " ", signature, key));
  EXPECT_FALSE(tnupVerifyListSignature(list, signature.substr(1), key));
  EXPECT_FALSE(tnupVerifyListSignature(list, "", key));
  std::string other = key;
  other[0] ^= 1;
  EXPECT_FALSE(tnupVerifyListSignature(list, signature, other));

  EXPECT_EQ(tnupSha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(tnupDigestMatches("abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
  EXPECT_FALSE(tnupDigestMatches("abd", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  EXPECT_FALSE(tnupDigestMatches("abc", ""));
  EXPECT_FALSE(tnupParsePublicKey("00"));
  EXPECT_EQ(tnupParsePublicKey("  " + std::string(64, 'a') + "\n").value_or("").size(), 32u);
}

class PublisherKey : public common_testing::InstalledSuite {};

TEST_F(PublisherKey, FromTheInstallationAndTheTool) {
  EXPECT_FALSE(tnupPublisherKey());  // none installed yet: no list can verify
  // The tool makes the pair and signs; the installation carries the public half.
  const auto dir = machine_.outside();
  std::filesystem::create_directories(dir);
  const std::string tool = TNP_BINARY_DIR "/tools/tnp_update_sign";
  const std::string sk = (dir / "publisher.sk").string(), pub = (base_ / "cfg" / "updates.pub").string();
  ASSERT_EQ(std::system((tool + " keygen '" + sk + "' '" + pub + "'").c_str()), 0);
  EXPECT_EQ(std::filesystem::status(sk).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  TempMachine::write(dir / "updates.xml", "<tarnix-pro-updates-v1/>\n");
  ASSERT_EQ(std::system((tool + " sign '" + sk + "' '" + (dir / "updates.xml").string() + "'").c_str()), 0);
  const auto key = tnupPublisherKey();
  ASSERT_TRUE(key);
  EXPECT_TRUE(tnupVerifyListSignature(TempMachine::read(dir / "updates.xml"), TempMachine::read(dir / "updates.xml.sig"), *key));

  const std::string digest_out = (dir / "digest.txt").string();
  ASSERT_EQ(std::system((tool + " digest '" + (dir / "updates.xml").string() + "' > '" + digest_out + "'").c_str()), 0);
  EXPECT_EQ(TempMachine::read(digest_out).substr(0, 64), tnupSha256Hex("<tarnix-pro-updates-v1/>\n"));
}

}  // namespace
