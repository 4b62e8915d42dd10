#include "settings/Executer.h"

#include "common/tnpTools.h"
#include "platform/debug.h"
#include "settings/GlobalOptions.h"

#include <string_view>

namespace {

// Blanks and control characters, as the switch is trimmed before it is recognised.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

TExecuter::TExecuter() {
  try {
    const auto options = platform::com::make_object<TGlobalOptions>();
    base_path_ = options->get_BasePath();
    language_ = options->get_UILanguageCode();
  } catch (const std::exception&) {
    base_path_.clear();
    language_ = "EN";
    platform::debug_output("Unable to retrieve GlobalOptions interface from Executer (Internal Object)!");
  }
  exe_start_ = tnpGetSystemCfgProp(scpExeFileStart);
  exe_wizard_ = tnpGetSystemCfgProp(scpExeFileWizard);
  exe_ui_ = tnpGetSystemCfgProp(scpExeFileUI);
  exe_info_ = tnpGetSystemCfgProp(scpExeFileInfo);
  exe_exec_ = tnpGetSystemCfgProp(scpExeFileExec);
  exe_config_ = tnpGetSystemCfgProp(scpExeFileConfig);
  exe_update_ = tnpGetSystemCfgProp(scpExeFileUpdate);
  bartpe_exec_ = tnpGetSystemCfgProp(scpBartPE_Exec);
  partnersite1_ = tnpGetSystemCfgProp(scpExeFilePartnersite1);
  partnersite2_ = tnpGetSystemCfgProp(scpExeFilePartnersite2);
  tips_tricks_ = tnpGetSystemCfgProp(scpExeFileTipTricks);
  tips_tricks_update_ = tnpGetSystemCfgProp(scpExeFileTipTricksUpdate);
  web_homepage_ = tnpGetSystemCfgProp(scpExeFileWebHomepage);
  web_support_ = tnpGetSystemCfgProp(scpExeFileWebSupport);
  web_forum_ = tnpGetSystemCfgProp(scpExeFileWebForum);
  help_file_ = tnpTranslateFilename(base_path_ + tnpGetSystemCfgProp(scpExeFileHelpMain), language_);
  readme_file_ = tnpTranslateFilename(base_path_ + tnpGetSystemCfgProp(scpExeFileReadMe), language_);
  license_file_ = tnpTranslateFilename(base_path_ + tnpGetSystemCfgProp(scpExeFileLicense), language_);
}

void TExecuter::Resolve(std::int32_t& kind, std::string& target, std::string& switch_text) const {
  struct Rule {
    std::int32_t kind;
    const char* recognised;  // the switch that selects the rule, or null
    const char* hands_on;
    const std::string* target;
    bool full;  // an address or a full path: the base folder is not put in front
  };
  const Rule rules[] = {
      {tnpSettings::execDefaultUI, "/LAUNCH_CLASSIC_UI", "/DO_START", &exe_ui_, false},
      {tnpSettings::execDefaultUI_WithCheck, nullptr, "/LAUNCH_CLASSIC_UI", &exe_start_, false},
      {tnpSettings::execWizards, "/LAUNCH_WIZARDS", "/DO_START", &exe_wizard_, false},
      {tnpSettings::execWizards_WithCheck, nullptr, "/LAUNCH_WIZARDS", &exe_start_, false},
      {tnpSettings::execBartPEEnabler, nullptr, "/LAUNCH_BARTPEE", &bartpe_exec_, false},
      {tnpSettings::execAutoUpdate, "/LAUNCH_WEBUPDATE", "/DO_START", &exe_update_, false},
      {tnpSettings::execAutoUpdate_WithCheck, nullptr, "/LAUNCH_WEBUPDATE", &exe_start_, false},
      {tnpSettings::execConfig, nullptr, "/DO_START", &exe_config_, false},
      {tnpSettings::execConfigFavorites, "/CONFIG_FAVORITES", "/CONFIG_FAVORITES", &exe_config_, false},
      {tnpSettings::execConfigPrograms, "/CONFIG_PROGRAMS", "/CONFIG_PROGRAMS", &exe_config_, false},
      {tnpSettings::execConfigAutoUpdate, "/CONFIG_AUTOUPDATE", "/CONFIG_AUTOUPDATE", &exe_config_, false},
      {tnpSettings::execInfoAbout, "/INFO_ABOUT", "/INFO_ABOUT", &exe_info_, false},
      {tnpSettings::execInfoTeam, "/INFO_TEAM", "/INFO_TEAM", &exe_info_, false},
      {tnpSettings::execInfoItem, "/INFO_ITEM", "/INFO_ITEM", &exe_info_, false},
      {tnpSettings::execInfoLogfileDefault, "/INFO_LOGFILE", "/INFO_LOGFILE", &exe_info_, false},
      {tnpSettings::execInfoTips, "/INFO_TIPS", "/INFO_TIPS", &exe_info_, false},
      {tnpSettings::execInfoStats, "/INFO_STATISTICS", "/INFO_STATISTICS", &exe_info_, false},
      {tnpSettings::execDoRestart, "/RESTART", "/RESTART", &exe_exec_, false},
      {tnpSettings::execDoLogoff, "/LOGOFF", "/LOGOFF", &exe_exec_, false},
      {tnpSettings::execWelcome, nullptr, "", &exe_exec_, false},
      {tnpSettings::execWelcome_WithCheck, nullptr, "", &exe_start_, false},
      {tnpSettings::execLinkPartnersite, "/LINK_PARTNERSITE", "", &partnersite1_, true},
      {tnpSettings::execLinkPartnersiteSubscribe, "/LINK_PARTNERSITE_SUBSCRIBE", "", &partnersite2_, true},
      {tnpSettings::execWebHomepage, "/WEB_HOMEPAGE", "", &web_homepage_, true},
      {tnpSettings::execWebSupport, "/WEB_SUPPORT", "", &web_support_, true},
      {tnpSettings::execWebForum, "/WEB_FORUM", "", &web_forum_, true},
      {tnpSettings::execReadmeTxt, "/SHOW_README", "", &readme_file_, true},
      {tnpSettings::execLicenseTxt, "/SHOW_LICENSE", "", &license_file_, true},
      {tnpSettings::execHelpMain, "/HELP_MAIN", "", &help_file_, true},
      {tnpSettings::execTipsAndTricks, "/SHOW_TIPSTRICKS", "", &tips_tricks_, false},
      {tnpSettings::execTipsAndTricksUpdate, "/SHOW_TIPSTRICKS_UPDATE", "", &tips_tricks_update_, true},
  };
  // Every rule sees the values as the rules before it left them.
  bool full = false;
  for (const Rule& rule : rules) {
    if (kind == rule.kind || (rule.recognised && switch_text == rule.recognised)) {
      kind = rule.kind;
      switch_text = rule.hands_on;
      target = *rule.target;
      full = rule.full;
    }
  }
  if (!target.empty() && kind != tnpSettings::execUnknown && !full) target = base_path_ + target;
}

void TExecuter::put_ExecType(std::int32_t Value) {
  std::int32_t kind = Value;
  std::string target, switch_text;
  Resolve(kind, target, switch_text);
  exec_type_ = kind;
  parameter1_ = switch_text;
  command_line_ = target;
}

void TExecuter::put_Parameter1(const std::string& Value) {
  std::int32_t kind = tnpSettings::execUnknown;
  std::string target;
  std::string switch_text(trimmed(Value));
  Resolve(kind, target, switch_text);
  exec_type_ = kind;
  parameter1_ = Value;
  if (kind != tnpSettings::execUnknown) command_line_ = target;
}
