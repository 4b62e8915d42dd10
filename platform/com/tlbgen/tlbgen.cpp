// Type library generator: reads one description (typelib/*.tlib) and writes
//   <name>.h / <name>.cpp                the interfaces with their early-bound calls, the
//                                        enumerations, the identifiers, the creation wrappers
//                                        and the type library as data;
//   <name>_server.h / <name>_server.cpp  the server skeletons: every member inside the exception
//                                        guard, and IDispatch (names and invoke) from the same list.
//
// Description lines ('#' starts a comment):
//   library <name> {libid} <major>.<minor> <lcid> "<help>"
//   server <file>       the suite's library that implements the classes ("libtnpEngine.so"); the
//                       creation wrappers take the classes from it, beside the running program,
//                       where the machine registers their identifiers for a library we cannot load
//   enum <name> [{id}]  ...  <member> <value>  ...  end
//   interface <name> {iid} ["<help>"]  ...  <dispid> <kind> <member>[(<params>)][: <type>]  ...  end
//       kind: method, get, put, getput; params: [ref] <name>: <type>, ...
//   class <name> {clsid} <default interface> multi|internal single|apartment ["<help>"]
// Types: text bool int short double date variant dispatch unknown, an enumeration or an interface.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Param {
  std::string name, type;
  bool by_ref = false;
};

struct Member {
  long id = 0;
  std::string kind, name, result = "void";
  std::vector<Param> params;
  int line = 0;
};

struct Interface {
  std::string name, iid, help;
  std::vector<Member> members;
};

struct Enum {
  std::string name, id;
  std::vector<std::pair<std::string, long>> values;
};

struct Class {
  std::string name, clsid, iface, instancing, threading, help;
};

struct Library {
  std::string name, libid, help, server;
  int major = 0, minor = 0;
  unsigned long lcid = 0;
  std::vector<Interface> interfaces;
  std::vector<Enum> enums;
  std::vector<Class> classes;
};

std::string g_file;
int g_line = 0;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(g_file + ":" + std::to_string(g_line) + ": " + what);
}

// Words, {guids}, "strings" and the punctuation ( ) , :
std::vector<std::string> tokenize(const std::string& line) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (c == '#') break;
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '"') {
      const std::size_t end = line.find('"', i + 1);
      if (end == std::string::npos) fail("unterminated text");
      out.push_back(line.substr(i, end - i + 1));
      i = end + 1;
    } else if (c == '{') {
      const std::size_t end = line.find('}', i);
      if (end == std::string::npos) fail("unterminated identifier");
      out.push_back(line.substr(i, end - i + 1));
      i = end + 1;
    } else if (c == '(' || c == ')' || c == ',' || c == ':') {
      out.emplace_back(1, c);
      ++i;
    } else {
      std::size_t j = i;
      while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])) &&
             std::string("(),:\"{#").find(line[j]) == std::string::npos)
        ++j;
      out.push_back(line.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

long number(const std::string& t) {
  char* end = nullptr;
  const long v = std::strtol(t.c_str(), &end, 0);
  if (t.empty() || *end) fail("not a number: " + t);
  return v;
}

std::string unquote(const std::string& t) {
  if (t.size() < 2 || t.front() != '"') fail("expected a quoted text, found " + t);
  return t.substr(1, t.size() - 2);
}

std::string guid_of(const std::string& t) {
  static const std::string hex = "0123456789abcdefABCDEF";
  if (t.size() != 38 || t.front() != '{' || t.back() != '}') fail("malformed identifier " + t);
  for (std::size_t i = 1; i < 37; ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? t[i] != '-' : hex.find(t[i]) == std::string::npos) fail("malformed identifier " + t);
  }
  return t;
}

bool is_name(const std::string& t) {
  if (t.empty() || !(std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_')) return false;
  for (char c : t)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

std::string name_of(const std::string& t) {
  if (!is_name(t)) fail("not a name: " + t);
  return t;
}

Member parse_member(const std::vector<std::string>& tk) {
  Member m;
  m.line = g_line;
  if (tk.size() < 3) fail("member line needs a dispid, a kind and a name");
  m.id = number(tk[0]);
  m.kind = tk[1];
  if (m.kind != "method" && m.kind != "get" && m.kind != "put" && m.kind != "getput")
    fail("unknown member kind " + m.kind);
  m.name = name_of(tk[2]);
  std::size_t i = 3;
  if (i < tk.size() && tk[i] == "(") {
    ++i;
    while (i < tk.size() && tk[i] != ")") {
      Param p;
      if (tk[i] == "ref") {
        p.by_ref = true;
        ++i;
      }
      if (i + 2 >= tk.size() || tk[i + 1] != ":") fail("parameter needs 'name: type'");
      p.name = name_of(tk[i]);
      p.type = name_of(tk[i + 2]);
      m.params.push_back(p);
      i += 3;
      if (i < tk.size() && tk[i] == ",") ++i;
    }
    if (i >= tk.size()) fail("missing )");
    ++i;
  }
  if (i < tk.size()) {
    if (tk[i] != ":" || i + 1 >= tk.size()) fail("expected ': type'");
    m.result = name_of(tk[i + 1]);
    i += 2;
  }
  if (i != tk.size()) fail("unexpected " + tk[i]);
  if (m.kind != "method" && m.result == "void") fail("a property needs a type");
  return m;
}

Library parse(std::istream& in) {
  Library lib;
  std::string line;
  Interface* iface = nullptr;
  Enum* en = nullptr;
  while (std::getline(in, line)) {
    ++g_line;
    const auto tk = tokenize(line);
    if (tk.empty()) continue;
    if (tk[0] == "end") {
      if (!iface && !en) fail("end without interface or enum");
      iface = nullptr;
      en = nullptr;
    } else if (iface) {
      iface->members.push_back(parse_member(tk));
    } else if (en) {
      if (tk.size() != 2) fail("enumeration member needs a name and a value");
      en->values.emplace_back(name_of(tk[0]), number(tk[1]));
    } else if (tk[0] == "library") {
      if (tk.size() != 6) fail("library <name> {libid} <major>.<minor> <lcid> \"help\"");
      lib.name = name_of(tk[1]);
      lib.libid = guid_of(tk[2]);
      const auto dot = tk[3].find('.');
      if (dot == std::string::npos) fail("version needs major.minor");
      lib.major = int(number(tk[3].substr(0, dot)));
      lib.minor = int(number(tk[3].substr(dot + 1)));
      lib.lcid = static_cast<unsigned long>(number(tk[4]));
      lib.help = unquote(tk[5]);
    } else if (tk[0] == "server") {
      if (tk.size() != 2 || tk[1].find_first_of("/\\\"") != std::string::npos) fail("server <file name>");
      lib.server = tk[1];
    } else if (tk[0] == "enum") {
      if (tk.size() < 2 || tk.size() > 3) fail("enum <name> [{id}]");
      lib.enums.push_back({name_of(tk[1]), tk.size() == 3 ? guid_of(tk[2]) : "", {}});
      en = &lib.enums.back();
    } else if (tk[0] == "interface") {
      if (tk.size() < 3 || tk.size() > 4) fail("interface <name> {iid} [\"help\"]");
      lib.interfaces.push_back({name_of(tk[1]), guid_of(tk[2]), tk.size() == 4 ? unquote(tk[3]) : "", {}});
      iface = &lib.interfaces.back();
    } else if (tk[0] == "class") {
      if (tk.size() < 6 || tk.size() > 7) fail("class <name> {clsid} <interface> <instancing> <threading> [\"help\"]");
      Class c{name_of(tk[1]), guid_of(tk[2]), name_of(tk[3]), tk[4], tk[5], tk.size() == 7 ? unquote(tk[6]) : ""};
      if (c.instancing != "multi" && c.instancing != "internal") fail("instancing is multi or internal");
      if (c.threading != "single" && c.threading != "apartment") fail("threading is single or apartment");
      lib.classes.push_back(c);
    } else {
      fail("unknown line: " + tk[0]);
    }
  }
  if (iface || en) fail("missing end");
  if (lib.name.empty()) fail("no library line");
  return lib;
}

// ---------------------------------------------------------------------------------------------

const std::set<std::string> kBasic = {"text", "bool", "int", "short", "double", "date",
                                      "variant", "dispatch", "unknown", "void"};

struct Types {
  const Library& lib;
  bool is_enum(const std::string& t) const {
    for (const auto& e : lib.enums)
      if (e.name == t) return true;
    return false;
  }
  bool is_interface(const std::string& t) const {
    for (const auto& i : lib.interfaces)
      if (i.name == t) return true;
    return false;
  }
  void validate(const std::string& t) const {
    if (!kBasic.count(t) && !is_enum(t) && !is_interface(t)) fail("unknown type " + t);
  }
  // The type a value is kept in.
  std::string value(const std::string& t) const {
    if (t == "text") return "std::string";
    if (t == "bool") return "bool";
    if (t == "int") return "std::int32_t";
    if (t == "short") return "std::int16_t";
    if (t == "double" || t == "date") return "double";
    if (t == "variant") return "platform::com::Variant";
    if (t == "dispatch") return "platform::com::ComPtr<platform::com::IDispatch>";
    if (t == "unknown") return "platform::com::ComPtr<platform::com::IUnknown>";
    if (t == "void") return "void";
    if (is_enum(t)) return t;
    return "platform::com::ComPtr<" + t + ">";
  }
  // The type an input parameter is passed as.
  std::string in(const std::string& t) const {
    if (t == "text") return "const std::string&";
    if (t == "variant") return "const platform::com::Variant&";
    if (t == "dispatch") return "platform::com::IDispatch*";
    if (t == "unknown") return "platform::com::IUnknown*";
    if (is_interface(t)) return t + "*";
    return value(t);
  }
  std::string param(const Param& p) const { return p.by_ref ? value(p.type) + "*" : in(p.type); }
  // Expression converting Variant `v` to the value type.
  std::string from_variant(const std::string& t, const std::string& v) const {
    if (t == "text") return "d::arg_text(" + v + ")";
    if (t == "bool") return "d::arg_bool(" + v + ")";
    if (t == "int") return "d::arg_int(" + v + ")";
    if (t == "short") return "d::arg_short(" + v + ")";
    if (t == "double") return "d::arg_double(" + v + ")";
    if (t == "date") return "d::arg_date(" + v + ")";
    if (t == "variant") return "d::arg_variant(" + v + ")";
    if (t == "dispatch") return "d::arg_dispatch(" + v + ")";
    if (t == "unknown") return "d::arg_unknown(" + v + ")";
    if (is_enum(t)) return "static_cast<" + t + ">(d::arg_int(" + v + "))";
    return "d::arg_interface<" + t + ">(" + v + ")";
  }
  std::string to_variant(const std::string& t, const std::string& x) const {
    if (t == "date") return "d::ret_date(" + x + ")";
    if (is_enum(t)) return "d::ret(static_cast<std::int32_t>(" + x + "))";
    return "d::ret(" + x + ")";
  }
  // How a stored value is passed on as an input argument.
  std::string pass(const std::string& t, const std::string& x) const {
    if (t == "dispatch" || t == "unknown" || is_interface(t)) return x + ".get()";
    return x;
  }
};

std::string guid_init(const std::string& g) {
  if (g.empty()) return "{}";
  const std::string h = g.substr(1, 36);
  auto part = [&](std::size_t pos, std::size_t len) { return "0x" + h.substr(pos, len); };
  std::string s = "{" + part(0, 8) + ", " + part(9, 4) + ", " + part(14, 4) + ", {";
  const std::string tail = h.substr(19, 4) + h.substr(24, 12);
  for (int i = 0; i < 8; ++i) s += (i ? ", 0x" : "0x") + tail.substr(i * 2, 2);
  return s + "}}";
}

std::string cstr(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// One raw vtable entry of a member: name and parameter list.
struct Entry {
  std::string raw, hook, wrapper;
  std::vector<Param> params;  // parameters of the hook (a put's value is the last)
  std::string result;         // "void" or the result type
  bool put = false;
  const Member* member;
};

std::vector<Entry> entries_of(const Member& m) {
  std::vector<Entry> out;
  if (m.kind == "method") out.push_back({"raw_" + m.name, m.name, m.name, m.params, m.result, false, &m});
  if (m.kind == "get" || m.kind == "getput")
    out.push_back({"raw_get_" + m.name, "get_" + m.name, m.name, m.params, m.result, false, &m});
  if (m.kind == "put" || m.kind == "getput") {
    auto params = m.params;
    params.push_back({"Value", m.result, false});
    out.push_back({"raw_put_" + m.name, "put_" + m.name, "set_" + m.name, params, "void", true, &m});
  }
  return out;
}

std::string join_params(const Types& ty, const std::vector<Param>& ps, bool with_result,
                        const std::string& result) {
  std::string s;
  for (const auto& p : ps) s += (s.empty() ? "" : ", ") + ty.param(p) + " " + p.name;
  if (with_result && result != "void") s += (s.empty() ? "" : ", ") + ty.value(result) + "* out_result";
  return s;
}

std::string join_names(const std::vector<Param>& ps) {
  std::string s;
  for (const auto& p : ps) s += (s.empty() ? "" : ", ") + p.name;
  return s;
}

void write_client(const Library& lib, const Types& ty, std::ostream& h, std::ostream& c) {
  const std::string ns = lib.name;
  h << "// Generated by tlbgen from " << lib.name << ".tlib; do not edit.\n#pragma once\n\n"
    << "#include \"platform/com/server.h\"\n#include \"platform/com/typelib.h\"\n\n"
    << "#include <cstdint>\n#include <string>\n\nnamespace " << ns << " {\n\n"
    << "using platform::com::HRESULT;\n\n"
    << "inline constexpr platform::com::Guid LIBID_" << ns << " = " << guid_init(lib.libid) << ";\n"
    << "// The type library as data: interfaces, members, enumerations, classes.\n"
    << "[[nodiscard]] const platform::com::TypeLibInfo& type_library();\n\n";
  for (const auto& e : lib.enums) {
    h << "enum " << e.name << " : std::int32_t {\n";
    for (const auto& [n, v] : e.values) h << "  " << n << " = " << v << ",\n";
    h << "};\n";
  }
  h << "\n";
  for (const auto& i : lib.interfaces) h << "class " << i.name << ";\n";
  for (const auto& i : lib.interfaces)
    h << "inline constexpr platform::com::Guid IID_" << i.name << " = " << guid_init(i.iid) << ";\n";
  h << "\n";
  for (const auto& i : lib.interfaces) {
    if (!i.help.empty()) h << "// " << i.help << "\n";
    h << "class " << i.name << " : public platform::com::IDispatch {\n public:\n"
      << "  [[nodiscard]] static constexpr const platform::com::Guid& iid() { return IID_" << i.name << "; }\n\n"
      << "  // The interface's entries in order; failures leave their text as error information.\n";
    for (const auto& m : i.members)
      for (const auto& e : entries_of(m))
        h << "  virtual HRESULT " << e.raw << "(" << join_params(ty, e.params, true, e.result) << ") = 0;\n";
    h << "\n  // Early-bound calls: a failure raises platform::com::ComError with the server's text.\n";
    for (const auto& m : i.members) {
      for (const auto& e : entries_of(m)) {
        const std::string args = join_names(e.params);
        if (e.result == "void") {
          h << "  void " << e.wrapper << "(" << join_params(ty, e.params, false, "") << ") { platform::com::check("
            << e.raw << "(" << args << ")); }\n";
        } else {
          h << "  " << (m.kind == "method" ? "" : "[[nodiscard]] ") << ty.value(e.result) << " " << e.wrapper << "(" << join_params(ty, e.params, false, "")
            << ") {\n    " << ty.value(e.result) << " r{};\n    platform::com::check(" << e.raw << "("
            << args << (args.empty() ? "" : ", ") << "&r));\n    return r;\n  }\n";
        }
      }
    }
    h << "\n protected:\n  ~" << i.name << "() = default;\n};\n\n";
  }
  for (const auto& cl : lib.classes) {
    h << "inline constexpr platform::com::Guid CLSID_" << cl.name << " = " << guid_init(cl.clsid) << ";\n";
    if (cl.instancing == "internal") {
      h << "// " << cl.name << " is internal: only its own library creates it.\n\n";
      continue;
    }
    h << "// Creates " << cl.name << " by its class identifier and asks for " << cl.iface
      << "; a failure raises platform::com::ComError.";
    if (!lib.server.empty())
      h << " Where the machine registers the identifier\n// with a library this platform cannot load, the class comes from "
        << lib.server << " beside the running program.";
    h << "\nstruct Co" << cl.name << " {\n  [[nodiscard]] static platform::com::ComPtr<" << cl.iface
      << "> Create() {\n    return platform::com::create<" << cl.iface << ">(CLSID_" << cl.name;
    if (!lib.server.empty()) h << ", " << cstr(lib.server);
    h << ");\n  }\n};\n\n";
  }
  h << "}  // namespace " << ns << "\n";

  // Data and creation wrappers.
  c << "// Generated by tlbgen from " << lib.name << ".tlib; do not edit.\n#include \"typelib/" << lib.name
    << ".h\"\n\nnamespace " << ns << " {\nnamespace {\n\n"
    << "using platform::com::MemberKind;\n\n";
  for (const auto& i : lib.interfaces) {
    for (const auto& m : i.members) {
      if (m.params.empty()) continue;
      c << "constexpr platform::com::ParamInfo k" << i.name << "_" << m.name << "_params[] = {";
      for (const auto& p : m.params)
        c << "{" << cstr(p.name) << ", " << cstr(p.type) << ", " << (p.by_ref ? "true" : "false") << "}, ";
      c << "};\n";
    }
    c << "constexpr platform::com::MemberInfo k" << i.name << "_members[] = {\n";
    for (const auto& m : i.members) {
      const std::string kind = m.kind == "method" ? "Method" : m.kind == "get" ? "Get" : m.kind == "put" ? "Put" : "GetPut";
      c << "  {" << m.id << ", MemberKind::" << kind << ", " << cstr(m.name) << ", "
        << (m.params.empty() ? std::string("{}") : "k" + i.name + "_" + m.name + "_params") << ", "
        << cstr(m.result) << "},\n";
    }
    if (i.members.empty()) c << "  {0, MemberKind::Method, \"\", {}, \"void\"},\n";
    c << "};\n";
  }
  c << "constexpr platform::com::InterfaceInfo kInterfaces[] = {\n";
  for (const auto& i : lib.interfaces)
    c << "  {" << cstr(i.name) << ", IID_" << i.name << ", " << cstr(i.help) << ", "
      << (i.members.empty() ? std::string("{}") : "k" + i.name + "_members") << "},\n";
  c << "};\n";
  for (const auto& e : lib.enums) {
    c << "constexpr platform::com::EnumValueInfo k" << e.name << "_values[] = {";
    for (const auto& [n, v] : e.values) c << "{" << cstr(n) << ", " << v << "}, ";
    c << "};\n";
  }
  c << "constexpr platform::com::EnumInfo kEnums[] = {\n";
  for (const auto& e : lib.enums)
    c << "  {" << cstr(e.name) << ", " << guid_init(e.id) << ", k" << e.name << "_values},\n";
  if (lib.enums.empty()) c << "  {\"\", {}, {}},\n";
  c << "};\n";
  c << "constexpr platform::com::ClassInfo kClasses[] = {\n";
  for (const auto& cl : lib.classes) {
    std::size_t index = 0;
    for (; index < lib.interfaces.size(); ++index)
      if (lib.interfaces[index].name == cl.iface) break;
    c << "  {" << cstr(cl.name) << ", CLSID_" << cl.name << ", &kInterfaces[" << index << "], "
      << "platform::com::Instancing::" << (cl.instancing == "multi" ? "Multi" : "Internal") << ", "
      << "platform::com::Threading::" << (cl.threading == "single" ? "Single" : "Apartment") << ", "
      << cstr(cl.help) << "},\n";
  }
  c << "};\n\n}  // namespace\n\n"
    << "const platform::com::TypeLibInfo& type_library() {\n"
    << "  static constexpr platform::com::TypeLibInfo kLibrary{" << cstr(lib.name) << ", LIBID_" << ns
    << ", " << lib.major << ", " << lib.minor << ", 0x" << std::hex << lib.lcid << std::dec << ", "
    << cstr(lib.help) << ", kInterfaces, " << (lib.enums.empty() ? "{}" : "kEnums") << ", kClasses};\n"
    << "  return kLibrary;\n}\n\n";
  c << "\n}  // namespace " << ns << "\n";
}

void write_server(const Library& lib, const Types& ty, std::ostream& h, std::ostream& c) {
  const std::string ns = lib.name;
  h << "// Generated by tlbgen from " << lib.name << ".tlib; do not edit.\n"
    << "// Server skeletons: a class derives from platform::com::Object<IXxxImpl> and writes the\n"
    << "// bodies (methods by their names, properties as get_Name / put_Name); every body runs\n"
    << "// inside the exception guard, for early and late binding alike.\n#pragma once\n\n"
    << "#include \"typelib/" << lib.name << ".h\"\n#include \"platform/com/object.h\"\n\n"
    << "namespace " << ns << " {\n\n"
    << "// Live objects and factory locks of the server library that carries this type library;\n"
    << "// hidden, so that each library that links it counts its own objects.\n"
    << "[[nodiscard]] __attribute__((visibility(\"hidden\"))) platform::com::ServerCounters& server_counters();\n\n";
  for (const auto& i : lib.interfaces) {
    h << "class " << i.name << "Impl : public " << i.name << " {\n public:\n"
      << "  using Interface = " << i.name << ";\n"
      << "  [[nodiscard]] static platform::com::ServerCounters& server_counters() { return " << ns
      << "::server_counters(); }\n\n"
      << "  HRESULT get_id_of_name(std::string_view name, platform::com::DispId* id) override;\n"
      << "  HRESULT invoke(platform::com::DispId id, platform::com::InvokeKind kind,\n"
      << "                 std::span<platform::com::Variant> args, platform::com::Variant* result) override;\n\n";
    for (const auto& m : i.members) {
      for (const auto& e : entries_of(m)) {
        const std::string args = join_names(e.params);
        h << "  HRESULT " << e.raw << "(" << join_params(ty, e.params, true, e.result) << ") override {\n";
        if (e.result != "void") {
          h << "    if (!out_result) return platform::com::E_POINTER;\n"
            << "    return platform::com::guard(iid(), [&] { *out_result = " << e.hook << "(" << args << "); });\n";
        } else {
          h << "    return platform::com::guard(iid(), [&] { " << e.hook << "(" << args << "); });\n";
        }
        h << "  }\n";
      }
    }
    h << "\n  // The bodies.\n";
    for (const auto& m : i.members)
      for (const auto& e : entries_of(m))
        h << "  virtual " << ty.value(e.result) << " " << e.hook << "(" << join_params(ty, e.params, false, "")
          << ") = 0;\n";
    h << "};\n\n";
  }
  h << "}  // namespace " << ns << "\n";

  c << "// Generated by tlbgen from " << lib.name << ".tlib; do not edit.\n#include \"typelib/" << lib.name
    << "_server.h\"\n\nnamespace " << ns << " {\n\n"
    << "platform::com::ServerCounters& server_counters() {\n"
    << "  static platform::com::ServerCounters counters;\n  return counters;\n}\n\n"
    << "namespace {\nusing platform::com::HRESULT;\nusing platform::com::DISP_E_BADPARAMCOUNT;\n"
    << "using platform::com::succeeded;\n}  // namespace\n\n";
  for (const auto& i : lib.interfaces) {
    c << "namespace {\nconstexpr platform::com::DispName k" << i.name << "_names[] = {\n";
    for (const auto& m : i.members) c << "  {" << cstr(m.name) << ", " << m.id << "},\n";
    if (i.members.empty()) c << "  {\"\", platform::com::DISPID_UNKNOWN},\n";
    c << "};\n}  // namespace\n\n"
      << "HRESULT " << i.name << "Impl::get_id_of_name(std::string_view name, platform::com::DispId* id) {\n"
      << "  return platform::com::find_dispid(k" << i.name << "_names, name, id);\n}\n\n"
      << "HRESULT " << i.name << "Impl::invoke(platform::com::DispId id, platform::com::InvokeKind kind,\n"
      << "    std::span<platform::com::Variant> args, platform::com::Variant* result) {\n"
      << "  namespace d = platform::com::dispatch_detail;\n  (void)args;\n  (void)result;\n"
      << "  try {\n    switch (id) {\n";
    for (const auto& m : i.members) {
      c << "      case " << m.id << ":  // " << m.name << "\n";
      for (const auto& e : entries_of(m)) {
        const bool is_method = m.kind == "method";
        c << "        if (" << (e.put ? "d::is_put(kind)" : is_method ? "d::is_method(kind)" : "d::is_get(kind)") << ") {\n"
          << "          if (args.size() != " << e.params.size() << ") return DISP_E_BADPARAMCOUNT;\n";
        std::string call;
        for (std::size_t k = 0; k < e.params.size(); ++k) {
          const Param& p = e.params[k];
          c << "          " << ty.value(p.type) << " a" << k << " = " << ty.from_variant(p.type, "args[" + std::to_string(k) + "]") << ";\n";
          call += (k ? ", " : "") + (p.by_ref ? "&a" + std::to_string(k) : ty.pass(p.type, "a" + std::to_string(k)));
        }
        if (e.result != "void") {
          c << "          " << ty.value(e.result) << " r{};\n";
          call += std::string(call.empty() ? "" : ", ") + "&r";
        }
        c << "          const HRESULT hr = " << e.raw << "(" << call << ");\n"
          << "          if (!succeeded(hr)) return hr;\n";
        for (std::size_t k = 0; k < e.params.size(); ++k)
          if (e.params[k].by_ref)
            c << "          args[" << k << "].deref() = " << ty.to_variant(e.params[k].type, "a" + std::to_string(k)) << ";\n";
        if (e.result != "void") c << "          if (result) *result = " << ty.to_variant(e.result, "r") << ";\n";
        c << "          return hr;\n        }\n";
      }
      c << "        break;\n";
    }
    c << "      default:\n        break;\n    }\n    return platform::com::DISP_E_MEMBERNOTFOUND;\n"
      << "  } catch (const platform::com::VariantError& e) {\n"
      << "    // An argument of the wrong type: the caller's mistake, reported by its code.\n"
      << "    platform::com::clear_error_info();\n    return e.code();\n"
      << "  } catch (...) {\n    return platform::com::current_exception_to_hresult(iid());\n  }\n}\n\n";
  }
  c << "}  // namespace " << ns << "\n";
}

void check_library(const Library& lib, const Types& ty) {
  std::set<std::string> names;
  for (const auto& e : lib.enums)
    if (!names.insert(e.name).second) fail("duplicate name " + e.name);
  for (const auto& i : lib.interfaces) {
    if (!names.insert(i.name).second) fail("duplicate name " + i.name);
    std::set<long> ids;
    std::set<std::string> members;
    for (const auto& m : i.members) {
      g_line = m.line;
      if (!ids.insert(m.id).second) fail("dispid " + std::to_string(m.id) + " used twice in " + i.name);
      if (!members.insert(m.name).second) fail("member " + m.name + " declared twice in " + i.name);
      ty.validate(m.result);
      for (const auto& p : m.params) {
        ty.validate(p.type);
        if (p.type == "void") fail("a parameter cannot be void");
      }
    }
  }
  for (const auto& c : lib.classes)
    if (!ty.is_interface(c.iface)) fail("class " + c.name + " names an unknown interface " + c.iface);
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tlbgen <description.tlib> <output folder>\n";
    return 2;
  }
  try {
    g_file = argv[1];
    std::ifstream in(argv[1]);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    const Library lib = parse(in);
    std::string stem = g_file.substr(g_file.find_last_of('/') + 1);
    stem = stem.substr(0, stem.find('.'));
    g_line = 1;
    if (stem != lib.name) fail("the library must be named after its file (" + stem + ")");
    const Types ty{lib};
    check_library(lib, ty);
    std::ostringstream h, c, sh, sc;
    write_client(lib, ty, h, c);
    write_server(lib, ty, sh, sc);
    const std::string base = std::string(argv[2]) + "/" + lib.name;
    write_file(base + ".h", h.str());
    write_file(base + ".cpp", c.str());
    write_file(base + "_server.h", sh.str());
    write_file(base + "_server.cpp", sc.str());
  } catch (const std::exception& e) {
    std::cerr << "tlbgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
