#include "typelib/tnpEngine_server.h"
#include "typelib/tnpSettings_server.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using platform::com::ClassInfo;
using platform::com::guid;
using platform::com::Instancing;
using platform::com::InterfaceInfo;
using platform::com::Threading;
using platform::com::TypeLibInfo;

const InterfaceInfo& interface_named(const TypeLibInfo& lib, std::string_view name) {
  for (const auto& i : lib.interfaces)
    if (i.name == name) return i;
  throw std::runtime_error("no interface " + std::string(name));
}

TEST(EngineTypeLibrary, IdentityClassesAndEnumerations) {
  const TypeLibInfo& lib = tnpEngine::type_library();
  EXPECT_EQ(lib.libid, guid("{A7C81ED8-C739-4F55-8BC6-857EBBD2AE2A}"));
  EXPECT_EQ(lib.major, 7);
  EXPECT_EQ(lib.minor, 0);
  EXPECT_EQ(lib.lcid, 0x409u);
  EXPECT_EQ(lib.help, "tunar Tarnix Pro Engine Type Lib");
  ASSERT_EQ(lib.classes.size(), 12u);
  struct Row {
    const char* name;
    const char* clsid;
    const char* iface;
    const char* iid;
  };
  const Row rows[] = {
      {"Plugin", "{2F9EFEB4-1088-4F32-9A92-A44E29E7C1C6}", "IPlugin", "{9FFAA4BF-0932-4639-B466-F61348CA6E30}"},
      {"Plugins", "{342BCCED-B874-4746-A801-D47A7BB09DAF}", "IPlugins", "{7EFF958F-24A3-4282-9659-AB386176A4AB}"},
      {"InnerPlugin", "{F0517168-94A3-47FC-91CA-7007DA07BC01}", "IInnerPlugin", "{A7C1EFED-05E3-4806-B747-91A55C5516C7}"},
      {"PluginInstall", "{A820830D-FA2B-44F7-99E1-77685344A886}", "IPluginInstall", "{B1F6739D-805B-4A1A-93A9-2B6D56B25C72}"},
      {"Wizards", "{4B4D0150-E258-4EB0-97FA-FB44022061DB}", "IWizards", "{52CD36C6-3A09-4816-94C9-4120CBD11857}"},
      {"Wizard", "{3511DA5D-3E39-4335-85D2-FBD3E7EE4783}", "IWizard", "{B1191073-06DA-4DD0-A910-39A96950E25A}"},
      {"SimpleLogfile", "{2D7CFBCB-D156-4381-9DFE-39A16ADFBC6E}", "ISimpleLogfile", "{8AAE4C3D-5C23-4D76-AB11-77F0F0312E7A}"},
      {"PluginsCache", "{754FB752-BA6E-467B-9ED4-1919C9C513C6}", "IPluginsCache", "{324BE735-D28F-4704-9790-77F462FDF09F}"},
      {"WizardsCache", "{C508FDF8-DF9C-4A0C-A0DA-2863ACA7706F}", "IWizardsCache", "{36914A67-13BA-451A-9AE4-AF96F69BAFFF}"},
      {"PluginSearch", "{71B07DF6-295C-4E19-94B0-B12A569E2A8D}", "IPluginSearch", "{A3550C84-3A54-4260-9ADC-A8F33AE67BEA}"},
      {"PluginsCacheEx", "{8E0EBA79-0117-4948-8DCF-F6DBB9B3E7CD}", "IPluginsCacheEx", "{13CE2678-90EE-448C-BC9E-4E4BEE53F618}"},
      {"LocalUserProfiles", "{D3B1A683-4329-4DB1-8C94-BA615215DA87}", "ILocalUserProfiles", "{6E77E777-47D4-4F66-8640-B68456A60C74}"},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const ClassInfo& c = lib.classes[i];
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(c.name, rows[i].name);
    EXPECT_EQ(c.clsid, guid(rows[i].clsid));
    EXPECT_EQ(c.default_interface->name, rows[i].iface);
    EXPECT_EQ(c.default_interface->iid, guid(rows[i].iid));
    EXPECT_EQ(c.instancing, c.name == "InnerPlugin" ? Instancing::Internal : Instancing::Multi);
    EXPECT_EQ(c.threading, c.name == "LocalUserProfiles" ? Threading::Apartment : Threading::Single);
  }
  EXPECT_EQ(tnpEngine::ptypeCheckedListbox, 9);
  EXPECT_EQ(tnpEngine::pexecApply, 8);
  EXPECT_EQ(tnpEngine::rtypeMultiString, 5);
  EXPECT_EQ(lib.enums.size(), 6u);
}

TEST(EngineTypeLibrary, InterfaceOrderAndDispatchIdentifiers) {
  const TypeLibInfo& lib = tnpEngine::type_library();
  const InterfaceInfo& inner = interface_named(lib, "IInnerPlugin");
  ASSERT_EQ(inner.members.size(), 55u);
  std::set<int> ids;
  for (const auto& m : inner.members) ids.insert(m.id);
  EXPECT_EQ(ids.size(), 55u);
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_EQ(*ids.rbegin(), 55);
  EXPECT_EQ(inner.members[2].name, "RegPathExists");
  EXPECT_EQ(inner.members[2].id, 15);
  EXPECT_EQ(inner.members[48].name, "TxtSetLine");
  EXPECT_EQ(inner.members[48].id, 50);

  const InterfaceInfo& plugin = interface_named(lib, "IPlugin");
  ASSERT_EQ(plugin.members.size(), 45u);
  EXPECT_EQ(plugin.members.front().name, "FileName");
  EXPECT_EQ(plugin.members.back().name, "RegLoadMachineCheckOrphan");
  EXPECT_EQ(plugin.members.back().id, 207);
  EXPECT_EQ(interface_named(lib, "IPluginsCacheEx").members[0].id, 2);
  EXPECT_EQ(interface_named(lib, "ILocalUserProfiles").members[3].id, 204);

  // Late-bound names of the script object ignore case.
  platform::com::DispId id = 0;
  struct Probe : tnpEngine::IPluginInstallImpl {
    platform::com::HRESULT query_interface(const platform::com::Guid&, void**) override { return platform::com::E_NOTIMPL; }
    std::uint32_t add_ref() override { return 1; }
    std::uint32_t release() override { return 1; }
    std::string get_Version() override { return "3.0"; }
  } probe;
  EXPECT_EQ(probe.get_id_of_name("version", &id), platform::com::S_OK);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(probe.Version(), "3.0");
}

TEST(SettingsTypeLibrary, IdentityAndMembers) {
  const TypeLibInfo& lib = tnpSettings::type_library();
  EXPECT_EQ(lib.libid, guid("{AF4828F9-5617-48C7-AC7C-C206CD56BA73}"));
  EXPECT_EQ(lib.help, "Norvane tnpSettings Library");
  ASSERT_EQ(lib.classes.size(), 4u);
  for (const auto& c : lib.classes) EXPECT_EQ(c.threading, Threading::Apartment) << c.name;
  EXPECT_EQ(lib.classes[0].clsid, guid("{52399F61-8226-4B47-98F9-DFA6B655DF51}"));
  EXPECT_EQ(lib.enums[0].id, guid("{34B3B4BE-B5D7-49DF-8CA7-0A677EC13B34}"));
  EXPECT_EQ(lib.enums[1].id, guid("{4995FB54-B9D4-4CE3-A10C-F1997178E3A6}"));
  EXPECT_EQ(tnpSettings::execBartPEEnabler, 0x2000007);
  EXPECT_EQ(tnpSettings::posmovDown, 1);
  const InterfaceInfo& options = interface_named(lib, "IGlobalOptions");
  ASSERT_EQ(options.members.size(), 44u);
  EXPECT_EQ(options.members[7].name, "AllowWarningMessages");
  EXPECT_EQ(options.members[7].id, 999);
  EXPECT_EQ(options.members.back().name, "BartPE_Active");
  EXPECT_EQ(options.members.back().kind, platform::com::MemberKind::Get);
  EXPECT_EQ(interface_named(lib, "IExternalPrograms").members.back().id, 201);
  EXPECT_EQ(interface_named(lib, "IFavorites").members.size(), 7u);
  EXPECT_EQ(interface_named(lib, "IExecuter").members.size(), 3u);
}

}  // namespace
