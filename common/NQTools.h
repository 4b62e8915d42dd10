// The suite's small plain routines: the "%1".."%n" formatter, string cutting and splitting,
// hexadecimal conversion, folders and files of the machine, the debugger trace, cursors, tree
// paths, font lookup and window helpers. Texts are UTF-8; counts and positions are characters,
// counted from 1 like the texts themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QTreeWidgetItem;
class QWidget;

// Fills "%1".."%n" with the values in one left-to-right pass: the first occurrence of each
// number is replaced, inserted values are not scanned again, and "%1" never matches the head of
// "%10". Placeholders without a value and second occurrences stay.
[[nodiscard]] std::string NQ_InsertParams(std::string_view text, const std::vector<std::string>& values);

[[nodiscard]] std::string NQ_Left(std::string_view text, int n);
[[nodiscard]] std::string NQ_Right(std::string_view text, int n);
[[nodiscard]] std::string NQ_Mid(std::string_view text, int start, int count);
[[nodiscard]] std::string NQ_Spaces(int n);

// Splits at every separator (empty parts kept, an empty last part dropped); the list is cleared
// first. An empty separator finds nothing, so the whole text is the one part.
void NQ_SplitString(std::string_view text, std::string_view separator, std::vector<std::string>& list);
// Every occurrence replaced, left to right; the replacement is not scanned again. An empty
// pattern changes nothing.
[[nodiscard]] std::string NQ_ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement);
// Hexadecimal digits add up, other characters are dropped; wraps at 32 bits.
[[nodiscard]] std::uint32_t NQ_HexToInt(std::string_view text);

// The machine's temporary folder with its trailing backslash.
[[nodiscard]] std::string NQ_GetTempDir();
// The machine's system folder, without a trailing backslash.
[[nodiscard]] std::string NQ_GetSystemDir();
// Size of the first file that matches the name (wildcards allowed); 0 when none.
[[nodiscard]] std::int64_t NQ_GetFileSize(std::string_view file_name);
// Writes "[tnTNX] " + text + " - " to the debugger output.
void NQ_DebugOut(std::string_view text);
// The machine's user name; "Default" when it has none.
[[nodiscard]] std::string NQ_GetUserName();
void NQ_Sleep(int milliseconds);
void NQ_CursorDefault();
void NQ_CursorHourglass();
void NQ_ProcessMessages();
void NQ_OpenDocument(const std::string& file);
// Opens a web, ftp or mail address: one that starts with none of "http://", "https://",
// "ftp://" and "www." (letter case ignored) gets "mailto: " in front.
void NQ_OpenURL(const std::string& address);
// The address up to and including its last "/".
[[nodiscard]] std::string NQ_ExtractURLPath(std::string_view address);
// Creates a new empty file with a unique name in the temporary folder; "" when that fails.
[[nodiscard]] std::string NQ_GetTempFileName(std::string_view prefix);

// Shell folder identifiers (CSIDL) that the suite asks for.
inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PROGRAMS = 0x0002;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_STARTUP = 0x0007;
inline constexpr int CSIDL_STARTMENU = 0x000B;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_FONTS = 0x0014;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_WINDOWS = 0x0024;
inline constexpr int CSIDL_SYSTEM = 0x0025;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;
inline constexpr int CSIDL_PROFILE = 0x0028;
// The folder's path, blanks trimmed, without a trailing backslash; "" when it has none.
[[nodiscard]] std::string NQ_GetSpecialFolder(int csidl);
// The long form of a path; the path as given when it cannot be lengthened.
[[nodiscard]] std::string NQ_GetLongFilename(const std::string& path);
// The whole file as text; `default_text` when it cannot be opened for reading.
[[nodiscard]] std::string NQ_ReadFileToString(const std::string& file_name, const std::string& default_text);
// Saves the text's lines, each ending in CR LF, replacing the file; a failure throws.
void NQ_WriteStringToFile(const std::string& file_name, std::string_view text);

// Item data roles of the tree nodes' image indexes (the tree view maps them to icons).
inline constexpr int kTreeImageIndexRole = 0x0100 + 1;          // Qt::UserRole + 1
inline constexpr int kTreeSelectedImageIndexRole = 0x0100 + 2;  // Qt::UserRole + 2
// Backslash-joined path of a tree node; `node` null gives "".
[[nodiscard]] std::string NQ_GetTreeNodePath(const QTreeWidgetItem* node, bool include_node, bool include_root);
// Finds or creates the chain of child nodes named by the list (first match ignoring case) and
// returns the last; the list is emptied.
QTreeWidgetItem* NQ_AddTreePath(QTreeWidgetItem* node, std::vector<std::string>& names);
QTreeWidgetItem* NQ_AddTreePathRec(QTreeWidgetItem* node, std::vector<std::string>& names, int image_index,
                                   int selected_image_index);

// True when a font of that family is installed (letter case ignored); asks fontconfig, so it
// works in processes without windows.
[[nodiscard]] bool NQ_FontInstalled(std::string_view font_name);
void NQ_SetWindowTopMost(QWidget* window);
void NQ_BringToFront(QWidget* window);
void NQ_SetAppTitleFromActiveForm();
