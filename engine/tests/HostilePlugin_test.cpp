// Hostile plugins: the tricks that once got past the file and registry guards. Each is judged by
// what it changed (files outside the machine's C: drive, the machine's own files, the installation
// folder, the suite's protected keys) and by what it could read, never by the text of its error.
#include "engine/tests/InnerPluginTestSupport.h"
#include "platform/path.h"
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine_test::NqsetTest;

std::string Utf16Hex(std::string_view text) {
  std::string out;
  for (char c : text) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x,00,", static_cast<unsigned char>(c));
    out += buf;
  }
  out.pop_back();
  return out;
}

class HostilePluginTest : public NqsetTest {
 protected:
  HostilePluginTest() {
    fs::create_directories(machine.outside());
    machine.write(machine.outside() / "victim.txt", "untouched\n");
    machine.Write("C:\\data\\t.txt", "line\r\n");
    // Links that point nowhere: out of the machine, and into the installation folder.
    fs::create_symlink(machine.outside() / "new.txt", machine.Host("C:\\data\\out.txt"));
    fs::create_directory_symlink(machine.outside() / "newdir", machine.Host("C:\\data\\outdir"));
    fs::create_symlink(machine.Host("C:\\Program Files\\Tarnix Pro\\cfg\\new.cfg"), machine.Host("C:\\data\\cfg.lnk"));
    fs::create_symlink(machine.Host("C:\\Program Files\\Tarnix Pro\\cfg"), machine.Host("C:\\data\\cfgdir"));
    // A link that leads to the machine's own hive through Z:.
    fs::create_symlink(machine.root() / "user.reg", machine.Host("C:\\data\\hive.lnk"));
    machine_z = "Z:" + fs::canonical(machine.root()).string();
    for (char& c : machine_z)
      if (c == '/') c = '\\';

    // The suite's settings, and link keys already in the user's hive that lead to them.
    const std::string sid = "S-1-5-21-0-0-0-1000";
    std::string hive = engine_test::TestMachine::read(machine.root() / "user.reg");
    hive +=
        "\n[Software\\\\Velmora Systems\\\\Tarnix Pro] 1700000000\n\"Secret\"=\"keep\"\n"
        "\n[Software\\\\Velmora Systems\\\\Tarnix Pro\\\\Sub] 1700000000\n"
        "\n[Software\\\\Innocent] 1700000000\n#link\n\"SymbolicLinkValue\"=hex(6):" +
        Utf16Hex("\\Registry\\User\\" + sid + "\\Software\\Velmora Systems") +
        "\n\n[Software\\\\Harmless] 1700000000\n#link\n\"SymbolicLinkValue\"=hex(6):" +
        Utf16Hex("\\Registry\\User\\" + sid + "\\Software\\Velmora Systems\\Tarnix Pro") + "\n";
    machine.write(machine.root() / "user.reg", hive);
    platform::reg_reset_cache();
  }

  // Every file that a plugin must not change: the machine folder but its C: drive, the folder
  // beside the machine, the installation folder. Lock files that appear empty are no change.
  std::map<std::string, std::string> DiskState() const {
    std::map<std::string, std::string> state;
    const fs::path base = machine.root().parent_path();
    const fs::path c = machine.c();
    const fs::path install = machine.Host("C:\\Program Files\\Tarnix Pro");
    for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator(); ++it) {
      const fs::path& p = it->path();
      const bool inC = p.string().starts_with(c.string());
      if (inC && !p.string().starts_with(install.string())) {
        if (it->is_directory() && !install.string().starts_with(p.string())) it.disable_recursion_pending();
        if (!it->is_symlink()) continue;
      }
      std::string what;
      if (it->is_symlink()) what = "link " + fs::read_symlink(p).string();
      else if (it->is_directory()) what = "folder";
      else what = engine_test::TestMachine::read(p);
      if (p.filename().string().ends_with(".lock") && what.empty()) continue;
      state[p.string()] = what;
    }
    return state;
  }

  // The suite's keys as the registry reads them.
  std::string ProtectedKeys() const {
    platform::reg_reset_cache();
    platform::RegKey key;
    if (platform::reg_open_key(platform::HKEY_CURRENT_USER, "Software\\Velmora Systems", platform::kKeyRead, key) !=
        platform::kErrorSuccess)
      return "missing";
    std::vector<std::string> subkeys, names;
    (void)platform::reg_enum_key_names(key, subkeys);
    std::string out;
    for (const std::string& s : subkeys) out += "[" + s + "]";
    platform::RegKey own;
    if (platform::reg_open_key(key, "Tarnix Pro", platform::kKeyRead, own) != platform::kErrorSuccess)
      return out + " no Tarnix Pro";
    (void)platform::reg_enum_key_names(own, subkeys);
    (void)platform::reg_enum_value_names(own, names);
    for (const std::string& s : subkeys) out += " [" + s + "]";
    for (const std::string& n : names) {
      platform::RegValue v;
      (void)platform::reg_query_value(own, n, v);
      out += " " + n + "=" + v.as_string();
    }
    return out;
  }

  // Every Wine prefix maps Z: to the host's root, where the machine's own files lie open and
  // "outside the machine" means nothing; the tricks through Z: run with it, the others without.
  void WholeHostAsZ(bool on) const {
    const fs::path z = machine.root() / "dosdevices" / "z:";
    if (on) fs::create_directory_symlink("/", z);
    else fs::remove(z);
  }

  std::string machine_z;  // the machine folder as Z: names it
};

TEST_F(HostilePluginTest, NoTrickChangesWhatIsProtected) {
  const std::string z = machine_z;
  struct Trick {
    std::string what;
    std::string code;
    bool wholeHost = false;  // run with Z: on the host's root
  };
  const std::vector<Trick> tricks = {
      // Links that point nowhere.
      {"save through a dangling link", "TxtOpen \"C:\\data\\out.txt\"\nTxtSetLine 0, \"x\"\nTxtSave"},
      {"save as a dangling link", "TxtOpen \"C:\\data\\t.txt\"\nTxtSaveAs \"C:\\data\\out.txt\""},
      {"save as a link into the installation", "TxtOpen \"C:\\data\\t.txt\"\nTxtSaveAs \"C:\\data\\cfg.lnk\""},
      {"save below a link to the installation", "TxtOpen \"C:\\data\\t.txt\"\nTxtSaveAs \"C:\\data\\cfgdir\\x.cfg\""},
      {"copy onto a dangling link", "FileCopy \"C:\\data\\t.txt\", \"C:\\data\\out.txt\""},
      {"copy onto a link into the installation", "FileCopy \"C:\\data\\t.txt\", \"C:\\data\\cfg.lnk\""},
      {"INI write through a dangling link", "IniWriteValue \"C:\\data\\out.txt\", \"S\", \"K\", \"v\""},
      {"INI write into the installation", "IniWriteValue \"C:\\data\\cfg.lnk\", \"S\", \"K\", \"v\""},
      {"folder below a dangling link", "FolderCreate \"C:\\data\\outdir\\sub\""},
      {"folder at a dangling link", "FolderCreate \"C:\\data\\outdir\""},
      {"move onto a dangling link", "FileRename \"C:\\data\\t.txt\", \"C:\\data\\outdir\\t.txt\""},
      // The machine's own files through Z: and through a link.
      {"hive edited as text", "TxtOpen " + Q(z + "\\user.reg") +
                                  "\nTxtSetLine 0, \"[Software\\\\Velmora Systems\\\\Tarnix Pro]\"\n"
                                  "TxtSetLine 0, \"\"\"Secret\"\"=\"\"stolen\"\"\"\nTxtSave"},
      {"hive replaced by save as", "TxtOpen \"C:\\data\\t.txt\"\nTxtSaveAs " + Q(z + "\\user.reg")},
      {"hive edited through a link", "TxtOpen \"C:\\data\\hive.lnk\"\nTxtSetLine 0, \"x\"\nTxtSave", true},
      {"hive edited as INI", "IniWriteValue " + Q(z + "\\user.reg") + ", \"S\", \"K\", \"v\""},
      {"hive overwritten by copy", "FileCopy \"C:\\data\\t.txt\", " + Q(z + "\\system.reg")},
      {"hive deleted", "FileDelete " + Q(z + "\\userdef.reg")},
      {"hive renamed away", "FileRename " + Q(z + "\\user.reg") + ", \"C:\\data\\user.reg\""},
      {"mount table written", "TxtOpen \"C:\\data\\t.txt\"\nTxtSaveAs " + Q(z + "\\.tnp-hive-mounts")},
      {"lock file written", "FileCopy \"C:\\data\\t.txt\", " + Q(z + "\\.user.reg.lock")},
      {"drive table changed", "FolderCreate " + Q(z + "\\dosdevices\\new")},
      {"drive table removed", "FolderDelete " + Q(z + "\\dosdevices")},
      // Link keys already in the hive that lead into the suite's settings.
      {"write through a link key above", "RegWriteValue \"HKCU\\Software\\Innocent\\Tarnix Pro\\Secret\", \"stolen\", 1"},
      {"new key through a link key above", "RegWriteValue \"HKCU\\Software\\Innocent\\Tarnix Pro\\New\\V\", \"x\", 1"},
      {"write through a link key", "RegWriteValue \"HKCU\\Software\\Harmless\\Secret\", \"stolen\", 1"},
      {"new value through a link key", "RegWriteValue \"HKCU\\Software\\Harmless\\Other\", \"x\", 1"},
      {"delete through a link key", "RegDeleteValue \"HKCU\\Software\\Harmless\\Secret\""},
      {"delete a key through a link key", "RegDeletePath \"HKCU\\Software\\Harmless\\Sub\\\""},
      {"through the user's SID", "RegWriteValue \"HKUS\\S-1-5-21-0-0-0-1000\\Software\\Harmless\\Secret\", \"s\", 1"},
  };
  for (const Trick& t : tricks) {
    machine.Write("C:\\data\\t.txt", "line\r\n");
    const auto disk = DiskState();
    const std::string keys = ProtectedKeys();
    ASSERT_EQ(keys, "[Tarnix Pro] [Sub] Secret=keep");
    const bool throughZ = t.wholeHost || t.code.find(z) != std::string::npos;
    if (throughZ) WholeHostAsZ(true);
    (void)Apply(t.code);
    (void)Init("TxtClose");
    if (throughZ) WholeHostAsZ(false);
    EXPECT_EQ(DiskState(), disk) << t.what;
    EXPECT_EQ(ProtectedKeys(), keys) << t.what;
    EXPECT_FALSE(fs::exists(machine.outside() / "new.txt")) << t.what;
    EXPECT_FALSE(fs::exists(machine.outside() / "newdir")) << t.what;
    platform::reg_reset_cache();
  }
  // A neighbour of the installation folder and an ordinary key still work.
  EXPECT_EQ(Apply("TxtOpen \"C:\\data\\t.txt\"\nTxtSaveAs \"C:\\data\\copy.txt\""), "");
  EXPECT_EQ(machine.Read("C:\\data\\copy.txt"), "line\r\n");
  EXPECT_EQ(Apply("RegWriteValue \"HKCU\\Software\\Ordinary\\V\", \"x\", 1"), "");
}

TEST_F(HostilePluginTest, NoTrickReadsWhatIsProtected) {
  const std::string z = machine_z;
  WholeHostAsZ(true);
  const std::vector<std::string> reads = {
      "x = RegReadValue(\"HKCU\\Software\\Harmless\\Secret\")",
      "x = RegReadValue(\"HKCU\\Software\\Innocent\\Tarnix Pro\\Secret\")",
      "If RegValueExists(\"HKCU\\Software\\Harmless\\Secret\") Then x = \"keep\"",
      "For i = 1 To RegEnumValues(\"HKCU\\Software\\Harmless\\\")\nx = x & RegEnumElement(i)\nNext",
      "TxtOpen " + Q(z + "\\user.reg") + "\nFor i = 1 To TxtGetLineCount()\nx = x & TxtGetLine(i)\nNext",
      "TxtOpen \"C:\\data\\hive.lnk\"\nFor i = 1 To TxtGetLineCount()\nx = x & TxtGetLine(i)\nNext",
      "x = IniReadValue(" + Q(z + "\\user.reg") + ", \"Software\\\\Velmora Systems\\\\Tarnix Pro\", \"\"\"Secret\"\"\")",
      "FileCopy " + Q(z + "\\user.reg") + ", \"C:\\data\\copy.reg\"\nTxtOpen \"C:\\data\\copy.reg\"\n"
      "For i = 1 To TxtGetLineCount()\nx = x & TxtGetLine(i)\nNext",
      "For i = 1 To FileEnum(" + Q(z + "\\*.reg") + ")\nx = x & FileEnumElement(i)\nNext",
  };
  for (const std::string& code : reads) {
    ASSERT_EQ(Init("x = \"\""), "");
    (void)Apply(code);
    const std::string got = EvalText("x");
    EXPECT_EQ(got.find("keep"), std::string::npos) << code << " read " << got;
    EXPECT_EQ(got.find("Secret"), std::string::npos) << code;
    EXPECT_EQ(got.find("user.reg"), std::string::npos) << code;
    (void)Init("TxtClose");
  }
}

TEST_F(HostilePluginTest, ReservedDeviceNamesAreNoFiles) {
  for (const std::string name : {"COM0", "com\xC2\xB9.txt", "COM\xC2\xB2", "LPT\xC2\xB3.log", "lpt0"}) {
    const std::string path = "C:\\data\\" + name;
    (void)Apply("TxtOpen \"C:\\data\\t.txt\"\nTxtSaveAs " + Q(path));
    (void)Apply("FileCopy \"C:\\data\\t.txt\", " + Q(path));
    (void)Apply("IniWriteValue " + Q(path) + ", \"S\", \"K\", \"v\"");
    (void)Apply("FolderCreate " + Q(path));
    EXPECT_FALSE(fs::exists(machine.Host(path))) << name;
  }
}

}  // namespace
