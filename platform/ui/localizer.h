// The localizer: switches the string tables and the form texts of every module of the process to
// another language at run time, from the language files in the language folder.
//
// A module (one deliverable: "tnpUI", "tnpEngine", "tnpRuntime" ...) has one file per language,
// named <module>.<code> ("tnpUI.DE"). The file is UTF-8 (Windows-1252 is read too):
//   ; comment
//   [Strings]
//   65437=Datei <%1> nicht gefunden!
//   [TLogfileViewWindow]            the form, by its object name
//   Caption=Logdatei-Anzeige
//   grpMain.Caption=" Logdatei "    a control, by its object name; quotes keep outer blanks
//   btnOK.Hint=Übernehmen
//   cboKind.Items.0=Erster Eintrag  an entry of a combo box, list box or tab bar (0-based)
// Values take the escapes \n, \r, \t and \\. Without a file, or for an entry a file lacks, the
// built-in text stays. The state is one per process, so a switch reaches the programs and every
// library they load, and modules loaded later come up in the language in force.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class QWidget;

namespace platform::ui {

// One entry of a module's string table, with its built-in text.
struct ResourceString {
  const char* module;
  int id;
  const char* text;
};

// The entry's text in the language in force.
[[nodiscard]] std::string load_res_string(const ResourceString& entry);

class Localizer {
 public:
  static Localizer& instance();

  // The host folder of the language files. Throws std::runtime_error when it is no folder.
  void set_folder(const std::filesystem::path& folder);
  // Reads the names of the language files in the folder. Throws when the folder cannot be read.
  void init();
  // Switches every module (and every form handed to translate_form) to the language with the
  // code, or back to the built-in texts for "". A code holds only letters, digits, "-" and "_";
  // anything else throws. A file that cannot be read or holds a malformed line throws after the
  // other modules have switched, naming the file and the line.
  void switch_to(std::string_view code);
  [[nodiscard]] std::string language() const;

  [[nodiscard]] std::string text(std::string_view module, int id, std::string_view builtin);
  // Sets the form's texts from the module's file now and again at every switch while it lives.
  void translate_form(QWidget* form, std::string_view module);

  // Back to the state of a fresh process (tests).
  void reset();

  struct Impl;

 private:
  Localizer();
  ~Localizer();
  std::unique_ptr<Impl> impl_;
};

// Loads Qt's own translations for the language in force (switch_to and translate_form do it;
// a box shown before any form calls it). Returns whether a Qt translation is installed.
bool apply_qt_translations();

// A language file's contents: section -> key -> text (sections and keys compared as written
// in the file after trimming, section names case-insensitive). Throws std::runtime_error with
// `where` and the line number for a malformed line.
using LanguageTable = std::map<std::string, std::map<std::string, std::string>>;
[[nodiscard]] LanguageTable parse_language_file(std::string_view bytes, const std::string& where);

}  // namespace platform::ui
