// The running Windows and the seven-character OS string of plugins, wizards and external
// programs: one character per version (95, NT, 98, 2000, ME, XP, Server 2003), "1" where the
// item fits; an empty string fits every version.
#pragma once

#include <array>
#include <string>
#include <string_view>

// What the Windows version call reports.
struct TWindowsVersionInfo {
  enum class Platform { Win9x, NT, Other };
  Platform platform = Platform::Other;
  int major = 0;
  int minor = 0;
  bool server = false;  // the product type of a server (NT)
};

class TTarnixOSVersion {
 public:
  // Asks the machine for its Windows version; throws std::runtime_error when it cannot say.
  TTarnixOSVersion();
  // For a version that is already known.
  explicit TTarnixOSVersion(const TWindowsVersionInfo& version);

  // 1 Windows 95, 2 NT, 3 98, 4 2000, 5 ME, 6 XP, 7 Server 2003. An NT version above 5.2 (Vista
  // and later, what Wine prefixes report) counts as the newest known: 6 for a workstation, 7 for
  // a server. Throws std::runtime_error for a platform that is neither 9x nor NT.
  [[nodiscard]] static int RunningOSFromVersion(const TWindowsVersionInfo& version);

  [[nodiscard]] int RunningOS() const { return running_os_; }
  [[nodiscard]] std::string RunningOSString() const { return std::to_string(running_os_); }

  void Reset() { flags_ = {}; }
  [[nodiscard]] std::string GetOSVersionString() const;
  // Sets the flag of every position that holds "1"; other positions keep their flags.
  void SetOSVersionString(std::string_view text);
  [[nodiscard]] std::string OSVersion() const { return GetOSVersionString(); }
  void SetOSVersion(std::string_view text) { SetOSVersionString(text); }
  [[nodiscard]] bool OSVersionCompatibleWithRunningOS(std::string_view text) const;

  bool OS1_Win95() const { return flags_[0]; }
  bool OS2_WinNT() const { return flags_[1]; }
  bool OS3_Win98() const { return flags_[2]; }
  bool OS4_Win2K() const { return flags_[3]; }
  bool OS5_WinME() const { return flags_[4]; }
  bool OS6_WinXP() const { return flags_[5]; }
  bool OS7_Win2003() const { return flags_[6]; }
  void SetOS1_Win95(bool v) { flags_[0] = v; }
  void SetOS2_WinNT(bool v) { flags_[1] = v; }
  void SetOS3_Win98(bool v) { flags_[2] = v; }
  void SetOS4_Win2K(bool v) { flags_[3] = v; }
  void SetOS5_WinME(bool v) { flags_[4] = v; }
  void SetOS6_WinXP(bool v) { flags_[5] = v; }
  void SetOS7_Win2003(bool v) { flags_[6] = v; }

 private:
  int running_os_ = 0;
  std::array<bool, 7> flags_{};
};
