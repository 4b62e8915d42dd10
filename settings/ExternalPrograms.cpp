#include "settings/ExternalPrograms.h"

#include "common/NQMultiValueList.h"
#include "common/TarnixOSVersion.h"
#include "common/tnpTools.h"
#include "platform/file.h"
#include "platform/text.h"
#include "settings/GlobalOptions.h"

#include <string_view>
#include <vector>

namespace {

// The lines of a text file; none when it cannot be read.
std::vector<std::string> load_lines(const std::string& file) {
  std::vector<std::string> lines;
  const std::optional<std::string> bytes = platform::read_file(file);
  if (!bytes) return lines;
  const std::string text = platform::decode_input(*bytes);
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of("\r\n");
    lines.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + (rest.substr(end, 2) == "\r\n" ? 2 : 1));
  }
  return lines;
}

// The name of the first "program=name" line for the program, case ignored.
std::optional<std::string> translated_name(const std::vector<std::string>& lines, std::string_view program) {
  for (const std::string& line : lines) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos && platform::iequals(std::string_view(line).substr(0, eq), program))
      return line.substr(eq + 1);
  }
  return std::nullopt;
}

}  // namespace

TExternalPrograms::TExternalPrograms()
    : list_(tnpGetSystemCfgProp(scpRegSoftCompany), tnpGetSystemCfgProp(scpRegSoftProduct),
            tnpGetSystemCfgProp(scpToolsSection)) {
  if (list_.Count() == 0) FillDefaults();
}

void TExternalPrograms::FillDefaults() {
  const TTarnixOSVersion os;
  TNQMultiValueList defaults;
  defaults.LoadFromIni(tnpGetBasePath() + tnpGetSystemCfgProp(scpToolsFilename), tnpGetSystemCfgProp(scpToolsSection));
  for (int row = 0; row < defaults.Count(); ++row)
    if (os.OSVersionCompatibleWithRunningOS(defaults.GetItemValue(row, 2)))
      list_.Add(defaults.GetItemValue(row, 0), defaults.GetItemValue(row, 1));

  const auto options = platform::com::make_object<TGlobalOptions>();
  const std::vector<std::string> translations = load_lines(
      tnpTranslateFilename(options->get_BasePath() + tnpGetSystemCfgProp(scpToolsTranslation), options->get_UILanguageCode()));
  const int count = list_.Count();
  for (int i = 1; i <= count; ++i) {
    if (!list_.GetPart(i, 1).empty()) continue;
    const std::string program = list_.GetPart(i, 2);
    list_.Update(i, translated_name(translations, program).value_or(program), program);
  }
}

std::int32_t TExternalPrograms::get_Count() { return list_.Count(); }
std::string TExternalPrograms::ItemName(std::int32_t Index) { return list_.GetPart(Index, 1); }
std::string TExternalPrograms::ItemEXE(std::int32_t Index) { return list_.GetPart(Index, 2); }
void TExternalPrograms::Update(std::int32_t Index, const std::string& Name, const std::string& Program) {
  list_.Update(Index, Name, Program);
}
void TExternalPrograms::Add(const std::string& Name, const std::string& Program) { list_.Add(Name, Program); }
void TExternalPrograms::Delete(std::int32_t Index) { list_.Delete(Index); }
bool TExternalPrograms::MovePosition(std::int32_t Index, tnpSettings::MovePositionEnum Direction) {
  return list_.Move(Index, Direction == tnpSettings::posmovUp);
}
