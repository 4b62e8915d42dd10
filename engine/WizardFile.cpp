#include "engine/WizardFile.h"

#include "engine/EngineFiles.h"
#include "engine/TarnixException.h"
#include "engine/tnpEngine_Strings.h"

namespace {

template <std::size_t N>
std::string Entry(const std::array<std::string, N>& list, int index) {
  if (index < 1 || static_cast<std::size_t>(index) > N) throw ERangeError(index);
  return list[static_cast<std::size_t>(index) - 1];
}

template <std::size_t N>
void ReadEntries(const TNQPlugin& reader, std::string_view prefix, std::array<std::string, N>& list) {
  const auto values = reader.ReadIndexedKeys(prefix, static_cast<int>(N));
  for (std::size_t i = 0; i < N; ++i) list[i] = values[i];
}

}  // namespace

TWizardFile::TWizardFile() { Reset(); }

void TWizardFile::Reset() {
  FileName.clear();
  UIPath = "No Path";
  Name = "No Name";
  Version = "n/a";
  Count = 0;
  Author = "Nobody";
  Copyright = "No Copyright";
  ContactURL.clear();
  Welcome = {};
  Comment = {};
  Plugin = {};
}

void TWizardFile::Load(std::string_view Path, std::string_view WizardDir) {
  Reset();
  try {
    ReadAndCheck(Path, WizardDir);
  } catch (const engine_files::EFOpenError&) {
    throw ETarnixException::CreateForWizardFmt(tnpEngineText(esWizardOpenError),
                                               {std::string(Path)}, Path);
  } catch (const std::exception& e) {
    throw ETarnixException::CreateForWizard(e.what(), Path);
  }
}

void TWizardFile::ReadAndCheck(std::string_view Path, std::string_view WizardDir) {
  std::string resolved(Path);
  if (!engine_files::FileExists(Path) && Path.find('\\') == std::string_view::npos) {
    std::string inFolder = std::string(WizardDir) + std::string(Path);
    if (engine_files::FileExists(inFolder)) resolved = std::move(inFolder);
  }
  reader_.LoadFile(resolved, true);

  if (reader_.ReadKey("FILE") != "Velmora Systems Tarnix Wizard 4.0")
    throw ETarnixException::CreateFmt(tnpEngineText(esWizardNotTarnix), {std::string(Path)});

  Name = reader_.ReadKey("NAME");
  UIPath = reader_.ReadKey("UIPATH");
  FileName = std::string(Path);
  Author = reader_.ReadKey("AUTHOR");
  Copyright = reader_.ReadKey("COPYRIGHT");
  Version = reader_.ReadKey("VERSION");
  ContactURL = reader_.ReadKey("CONTACTURL");

  ReadEntries(reader_, "PLUGIN ", Plugin);
  Count = 0;
  while (Count < static_cast<int>(Plugin.size()) && !Plugin[static_cast<std::size_t>(Count)].empty())
    ++Count;

  ReadEntries(reader_, "COMMENT ", Comment);
  ReadEntries(reader_, "WELCOME ", Welcome);
}

std::string TWizardFile::GetWelcome(int Index) const { return Entry(Welcome, Index); }
std::string TWizardFile::GetComment(int Index) const { return Entry(Comment, Index); }
std::string TWizardFile::GetPlugin(int Index) const { return Entry(Plugin, Index); }
