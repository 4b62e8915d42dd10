#include "platform/error.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace platform {
namespace {

struct MessageEntry {
  std::uint32_t code;
  const char* text;
};

// English system messages of the codes this platform reports or the suite shows, sorted by code.
constexpr std::array kMessages{
    MessageEntry{0, "The operation completed successfully."},
    MessageEntry{1, "Incorrect function."},
    MessageEntry{2, "The system cannot find the file specified."},
    MessageEntry{3, "The system cannot find the path specified."},
    MessageEntry{4, "The system cannot open the file."},
    MessageEntry{5, "Access is denied."},
    MessageEntry{6, "The handle is invalid."},
    MessageEntry{8, "Not enough storage is available to process this command."},
    MessageEntry{13, "The data is invalid."},
    MessageEntry{14, "Not enough storage is available to complete this operation."},
    MessageEntry{15, "The system cannot find the drive specified."},
    MessageEntry{16, "The directory cannot be removed."},
    MessageEntry{17, "The system cannot move the file to a different disk drive."},
    MessageEntry{18, "There are no more files."},
    MessageEntry{19, "The media is write protected."},
    MessageEntry{21, "The device is not ready."},
    MessageEntry{29, "The system cannot write to the specified device."},
    MessageEntry{31, "A device attached to the system is not functioning."},
    MessageEntry{32, "The process cannot access the file because it is being used by another process."},
    MessageEntry{33, "The process cannot access the file because another process has locked a portion of the file."},
    MessageEntry{38, "Reached the end of the file."},
    MessageEntry{39, "The disk is full."},
    MessageEntry{50, "The request is not supported."},
    MessageEntry{53, "The network path was not found."},
    MessageEntry{80, "The file exists."},
    MessageEntry{87, "The parameter is incorrect."},
    MessageEntry{109, "The pipe has been ended."},
    MessageEntry{111, "The file name is too long."},
    MessageEntry{112, "There is not enough space on the disk."},
    MessageEntry{120, "This function is not supported on this system."},
    MessageEntry{122, "The data area passed to a system call is too small."},
    MessageEntry{123, "The filename, directory name, or volume label syntax is incorrect."},
    MessageEntry{126, "The specified module could not be found."},
    MessageEntry{127, "The specified procedure could not be found."},
    MessageEntry{145, "The directory is not empty."},
    MessageEntry{161, "The specified path is invalid."},
    MessageEntry{170, "The requested resource is in use."},
    MessageEntry{183, "Cannot create a file when that file already exists."},
    MessageEntry{193, "%1 is not a valid Win32 application."},
    MessageEntry{203, "The system could not find the environment option that was entered."},
    MessageEntry{206, "The filename or extension is too long."},
    MessageEntry{234, "More data is available."},
    MessageEntry{258, "The wait operation timed out."},
    MessageEntry{259, "No more data is available."},
    MessageEntry{267, "The directory name is invalid."},
    MessageEntry{998, "Invalid access to memory location."},
    MessageEntry{1004, "Invalid flags."},
    MessageEntry{1009, "The configuration registry database is corrupt."},
    MessageEntry{1010, "The configuration registry key is invalid."},
    MessageEntry{1011, "The configuration registry key could not be opened."},
    MessageEntry{1012, "The configuration registry key could not be read."},
    MessageEntry{1013, "The configuration registry key could not be written."},
    MessageEntry{1014, "One of the files in the registry database had to be recovered by use of a log or alternate copy. The recovery was successful."},
    MessageEntry{1015, "The registry is corrupted. The structure of one of the files containing registry data is corrupted, or the system's memory image of the file is corrupted, or the file could not be recovered because the alternate copy or log was absent or corrupted."},
    MessageEntry{1016, "An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or write out, or flush, one of the files that contain the system's image of the registry."},
    MessageEntry{1017, "The system has attempted to load or restore a file into the registry, but the specified file is not in a registry file format."},
    MessageEntry{1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    MessageEntry{1020, "Cannot create a symbolic link in a registry key that already has subkeys or values."},
    MessageEntry{1021, "Cannot create a stable subkey under a volatile parent key."},
    MessageEntry{1113, "No mapping for the Unicode character exists in the target multi-byte code page."},
    MessageEntry{1117, "The request could not be performed because of an I/O device error."},
    MessageEntry{1155, "No application is associated with the specified file for this operation."},
    MessageEntry{1168, "Element not found."},
    MessageEntry{1223, "The operation was canceled by the user."},
    MessageEntry{1300, "Not all privileges or groups referenced are assigned to the caller."},
    MessageEntry{1313, "A specified privilege does not exist."},
    MessageEntry{1314, "A required privilege is not held by the client."},
    MessageEntry{1392, "The file or directory is corrupted and unreadable."},
    MessageEntry{1460, "This operation returned because the timeout period expired."},
};

static_assert(std::is_sorted(kMessages.begin(), kMessages.end(),
                             [](const MessageEntry& a, const MessageEntry& b) { return a.code < b.code; }));

thread_local std::uint32_t t_last_error = 0;

}  // namespace

std::string system_message(std::uint32_t code) {
  auto it = std::lower_bound(kMessages.begin(), kMessages.end(), code,
                             [](const MessageEntry& e, std::uint32_t c) { return e.code < c; });
  if (it == kMessages.end() || it->code != code) return {};
  return std::string(it->text) + "\r\n";
}

std::string error_string(std::uint32_t code) {
  std::string text = system_message(code);
  if (text.size() > 10 && text.ends_with("\r\n")) {
    text.resize(text.size() - 2);
    text += ' ';
  }
  return text + "(rc: " + std::to_string(code) + ")";
}

std::uint32_t last_error() { return t_last_error; }
void set_last_error(std::uint32_t code) { t_last_error = code; }

std::uint32_t win32_from_errno(int err) {
  switch (err) {
    case 0: return kErrorSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kErrorAccessDenied;
    case EEXIST: return kErrorAlreadyExists;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case EXDEV: return kErrorNotSameDevice;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case ENAMETOOLONG: return kErrorFilenameExcedRange;
    case EINVAL: return kErrorInvalidParameter;
    case EBUSY: return kErrorBusy;
    case EWOULDBLOCK: return kErrorSharingViolation;
    case ELOOP: return kErrorPathNotFound;
    case ENOEXEC: return kErrorBadExeFormat;
    case ETIMEDOUT: return kErrorTimeout;
    case ENOTSUP: return kErrorNotSupported;
    case EPIPE: return kErrorBrokenPipe;
    case EBADF: return kErrorInvalidHandle;
    default: return kErrorIoDevice;
  }
}

void throw_last_error(const std::string& context) {
  const std::uint32_t code = last_error();
  throw Win32Error(code, context + ": " + error_string(code));
}

}  // namespace platform
