#include "engine/PluginLoader.h"

#include "engine/EngineFiles.h"
#include "engine/TarnixException.h"
#include "engine/tnpEngine_Strings.h"
#include "typelib/tnpEngine.h"

namespace {

template <std::size_t N>
std::string Entry(const std::array<std::string, N>& list, int index) {
  if (index < 1 || static_cast<std::size_t>(index) > N) throw ERangeError(index);
  return list[static_cast<std::size_t>(index) - 1];
}

template <std::size_t N>
void ReadEntries(const TNQPlugin& reader, std::string_view prefix, int count,
                 std::array<std::string, N>& list) {
  const auto values = reader.ReadIndexedKeys(prefix, count);
  for (std::size_t i = 0; i < values.size() && i < N; ++i) list[i] = values[i];
}

}  // namespace

TPluginLoader::TPluginLoader() { ResetDefaults(); }

void TPluginLoader::ResetDefaults() {
  File.clear();
  Type = tnpEngine::ptypeEditAll;
  Count = 0;
  Name = "No Name";
  UIPath = {};
  Warning.clear();
  OSVersion.clear();
  Version = "n/a";
  Language = "VBScript";
  Author = "Nobody";
  Copyright = "No Copyright";
  ContactURL.clear();
  AdminRights = true;
  Description = {};
  Comment = {};
  ElementText = {};
  Data = {};
  LoadOnlyTypeInfo = false;
}

bool TPluginLoader::IsPluginIdentification(std::string_view Line) {
  return Line == "Brix Tarnix Plugin 3.0" || Line == "Velmora Systems Tarnix Plugin 3.1" ||
         Line == "Velmora Systems Tarnix Plugin 5.0" || Line == "Velmora Systems Tarnix Plugin 6.0";
}

std::string TPluginLoader::StripBackslashes(std::string_view Text) {
  if (!Text.empty() && Text.front() == '\\') Text.remove_prefix(1);
  if (!Text.empty() && Text.back() == '\\') Text.remove_suffix(1);
  return std::string(Text);
}

void TPluginLoader::LoadPluginFile(std::string_view FullFileName) {
  try {
    ReadAndCheck(FullFileName);
  } catch (const engine_files::EFOpenError&) {
    throw ETarnixException::CreateForPluginFmt(tnpEngineText(esPluginOpenError),
                                               {std::string(FullFileName)}, FullFileName);
  } catch (const std::exception& e) {
    throw ETarnixException::CreateForPlugin(e.what(), FullFileName);
  }
}

void TPluginLoader::ReadAndCheck(std::string_view FullFileName) {
  const std::string fileName(FullFileName);
  reader_.LoadFile(FullFileName, !LoadOnlyTypeInfo);

  const std::string file = reader_.ReadKey("FILE");
  if (!IsPluginIdentification(file))
    throw ETarnixException::CreateFmt(tnpEngineText(esPluginNotTarnix), {fileName});
  File = file;

  const int type = reader_.ReadIntKey("TYPE");
  if (type < tnpEngine::ptypeEditAll || type > tnpEngine::ptypeCheckedListbox)
    throw ETarnixException::CreateFmt(tnpEngineText(esPluginBadType), {std::to_string(type)});
  Type = type;

  const int count = reader_.ReadIntKey("COUNT");
  if (count < 1 || count > 5)
    throw ETarnixException::CreateFmt(tnpEngineText(esPluginBadCount), {std::to_string(count)});
  Count = count;

  std::string name = reader_.ReadKey("NAME");
  if (name.empty()) throw ETarnixException::Create(tnpEngineText(esPluginNameEmpty));
  Name = std::move(name);

  const std::string single = reader_.ReadKey("UIPATH");
  UIPath = {};
  if (!single.empty()) {
    UIPath[0] = StripBackslashes(single);
  } else {
    const auto paths = reader_.ReadIndexedKeys("UIPATH ", 5);
    for (std::size_t i = 0; i < paths.size(); ++i) UIPath[i] = StripBackslashes(paths[i]);
  }
  if (UIPath[0].empty()) throw ETarnixException::Create(tnpEngineText(esPluginUIPathEmpty));

  Warning = reader_.ReadKey("WARNING");
  OSVersion = reader_.ReadKey("OSVERSION");
  Version = reader_.ReadKey("VERSION");
  Language = reader_.ReadKey("LANGUAGE");
  Author = reader_.ReadKey("AUTHOR");
  Copyright = reader_.ReadKey("COPYRIGHT");
  ContactURL = reader_.ReadKey("CONTACTURL");
  AdminRights = reader_.ReadKey("ADMINRIGHTS") != "0";

  if (!LoadOnlyTypeInfo) {
    ReadEntries(reader_, "DESCRIPTION ", 20, Description);
    ReadEntries(reader_, "COMMENT ", 20, Comment);
    ReadEntries(reader_, "TEXT ", 5, ElementText);
    ReadEntries(reader_, "DATA ", 5, Data);
  }
}

std::string TPluginLoader::GetUIPath(int Index) const { return Entry(UIPath, Index); }
std::string TPluginLoader::GetElementText(int Index) const { return Entry(ElementText, Index); }
std::string TPluginLoader::GetData(int Index) const { return Entry(Data, Index); }
std::string TPluginLoader::GetComment(int Index) const { return Entry(Comment, Index); }
std::string TPluginLoader::GetDescription(int Index) const { return Entry(Description, Index); }
