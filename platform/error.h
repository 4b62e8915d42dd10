// Win32 error codes, their system message texts and the per-thread last error.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

// The Win32 codes this layer reports (names as the Windows documentation spells them).
inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorInvalidFunction = 1;
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorOutOfMemory = 14;
inline constexpr std::uint32_t kErrorInvalidDrive = 15;
inline constexpr std::uint32_t kErrorCurrentDirectory = 16;
inline constexpr std::uint32_t kErrorNotSameDevice = 17;
inline constexpr std::uint32_t kErrorNoMoreFiles = 18;
inline constexpr std::uint32_t kErrorWriteProtect = 19;
inline constexpr std::uint32_t kErrorNotReady = 21;
inline constexpr std::uint32_t kErrorWriteFault = 29;
inline constexpr std::uint32_t kErrorGenFailure = 31;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorLockViolation = 33;
inline constexpr std::uint32_t kErrorHandleEof = 38;
inline constexpr std::uint32_t kErrorHandleDiskFull = 39;
inline constexpr std::uint32_t kErrorNotSupported = 50;
inline constexpr std::uint32_t kErrorBadNetpath = 53;
inline constexpr std::uint32_t kErrorFileExists = 80;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorBrokenPipe = 109;
inline constexpr std::uint32_t kErrorBufferOverflow = 111;
inline constexpr std::uint32_t kErrorDiskFull = 112;
inline constexpr std::uint32_t kErrorCallNotImplemented = 120;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kErrorInvalidName = 123;
inline constexpr std::uint32_t kErrorModNotFound = 126;
inline constexpr std::uint32_t kErrorProcNotFound = 127;
inline constexpr std::uint32_t kErrorDirNotEmpty = 145;
inline constexpr std::uint32_t kErrorBadPathname = 161;
inline constexpr std::uint32_t kErrorBusy = 170;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
inline constexpr std::uint32_t kErrorBadExeFormat = 193;
inline constexpr std::uint32_t kErrorEnvVarNotFound = 203;
inline constexpr std::uint32_t kErrorFilenameExcedRange = 206;
inline constexpr std::uint32_t kErrorMoreData = 234;
inline constexpr std::uint32_t kErrorWaitTimeout = 258;
inline constexpr std::uint32_t kErrorNoMoreItems = 259;
inline constexpr std::uint32_t kErrorDirectory = 267;
inline constexpr std::uint32_t kErrorNoAccess = 998;
inline constexpr std::uint32_t kErrorBadDb = 1009;
inline constexpr std::uint32_t kErrorBadKey = 1010;
inline constexpr std::uint32_t kErrorCantOpen = 1011;
inline constexpr std::uint32_t kErrorCantRead = 1012;
inline constexpr std::uint32_t kErrorCantWrite = 1013;
inline constexpr std::uint32_t kErrorRegistryRecovered = 1014;
inline constexpr std::uint32_t kErrorRegistryCorrupt = 1015;
inline constexpr std::uint32_t kErrorRegistryIoFailed = 1016;
inline constexpr std::uint32_t kErrorNotRegistryFile = 1017;
inline constexpr std::uint32_t kErrorKeyDeleted = 1018;
inline constexpr std::uint32_t kErrorKeyHasChildren = 1020;
inline constexpr std::uint32_t kErrorChildMustBeVolatile = 1021;
inline constexpr std::uint32_t kErrorIoDevice = 1117;
inline constexpr std::uint32_t kErrorNoUnicodeTranslation = 1113;
inline constexpr std::uint32_t kErrorNoAssociation = 1155;
inline constexpr std::uint32_t kErrorNotFound = 1168;
inline constexpr std::uint32_t kErrorCancelled = 1223;
inline constexpr std::uint32_t kErrorNotAllAssigned = 1300;
inline constexpr std::uint32_t kErrorNoSuchPrivilege = 1313;
inline constexpr std::uint32_t kErrorPrivilegeNotHeld = 1314;
inline constexpr std::uint32_t kErrorFileCorrupt = 1392;
inline constexpr std::uint32_t kErrorInvalidFlags = 1004;
inline constexpr std::uint32_t kErrorTimeout = 1460;

// The system message table in English, as FormatMessage gives it: the text ends in CR LF, and
// a code without a text gives "" (FormatMessage fails there).
[[nodiscard]] std::string system_message(std::uint32_t code);

// "Access is denied. (rc: 5)": the message with its line end replaced by one blank when it is
// longer than 10 characters, then "(rc: <code>)".
[[nodiscard]] std::string error_string(std::uint32_t code);

// The calling thread's last error, as GetLastError reads it. Every platform call that fails sets
// it; a call that succeeds leaves it alone unless it says otherwise.
[[nodiscard]] std::uint32_t last_error();
void set_last_error(std::uint32_t code);

// The Win32 code for an errno value of a failed Linux call.
[[nodiscard]] std::uint32_t win32_from_errno(int err);

// A failed platform call thrown as an exception (for callers that raise, and the tools).
class Win32Error : public std::runtime_error {
 public:
  Win32Error(std::uint32_t code, const std::string& what) : std::runtime_error(what), code_(code) {}
  [[nodiscard]] std::uint32_t code() const { return code_; }

 private:
  std::uint32_t code_;
};

// Throws Win32Error with `context` + ": " + error_string(last_error()).
[[noreturn]] void throw_last_error(const std::string& context);

}  // namespace platform
