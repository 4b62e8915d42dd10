// A type library as data the server carries: its interfaces with members, dispatch identifiers
// and argument kinds, its enumerations and its classes. The generator (tlbgen/) writes one from
// each description in typelib/.
#pragma once

#include "platform/com/com.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace platform::com {

enum class MemberKind : std::uint8_t { Method, Get, Put, GetPut };

struct ParamInfo {
  std::string_view name;
  std::string_view type;  // "text", "bool", "int", "variant", an enumeration or an interface
  bool by_ref = false;
};

struct MemberInfo {
  DispId id;
  MemberKind kind;
  std::string_view name;
  std::span<const ParamInfo> params;
  std::string_view result;  // "void" for none; the property's type for Get, Put and GetPut
};

struct InterfaceInfo {
  std::string_view name;
  Guid iid;
  std::string_view help;
  std::span<const MemberInfo> members;  // in interface order
};

struct EnumValueInfo {
  std::string_view name;
  std::int32_t value;
};

struct EnumInfo {
  std::string_view name;
  Guid id;  // all zero when the enumeration has no identifier of its own
  std::span<const EnumValueInfo> values;
};

// Internal classes are never registered; only their own library creates them.
enum class Instancing : std::uint8_t { Multi, Internal };
// Single: the client's main thread, no ThreadingModel value; Apartment: the creating thread.
enum class Threading : std::uint8_t { Single, Apartment };

struct ClassInfo {
  std::string_view name;
  Guid clsid;
  const InterfaceInfo* default_interface;
  Instancing instancing;
  Threading threading;
  std::string_view help;
};

struct TypeLibInfo {
  std::string_view name;
  Guid libid;
  std::uint16_t major;
  std::uint16_t minor;
  std::uint32_t lcid;
  std::string_view help;
  std::span<const InterfaceInfo> interfaces;
  std::span<const EnumInfo> enums;
  std::span<const ClassInfo> classes;

  [[nodiscard]] const ClassInfo* find_class(const Guid& clsid) const {
    for (const ClassInfo& c : classes)
      if (c.clsid == clsid) return &c;
    return nullptr;
  }
};

}  // namespace platform::com
