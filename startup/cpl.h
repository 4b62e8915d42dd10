// The control-panel applet interface: the messages the control panel sends to CPlApplet and the
// records it reads back (the ANSI forms; handles are opaque here).
#pragma once

#include <cstdint>

using CplLong = long;
using CplLParam = std::intptr_t;
using CplHwnd = void*;

inline constexpr unsigned CPL_INIT = 1;
inline constexpr unsigned CPL_GETCOUNT = 2;
inline constexpr unsigned CPL_INQUIRE = 3;
inline constexpr unsigned CPL_SELECT = 4;
inline constexpr unsigned CPL_DBLCLK = 5;
inline constexpr unsigned CPL_STOP = 6;
inline constexpr unsigned CPL_EXIT = 7;
inline constexpr unsigned CPL_NEWINQUIRE = 8;

struct CPLINFO {
  std::int32_t idIcon;
  std::int32_t idName;
  std::int32_t idInfo;
  CplLParam lData;
};

struct NEWCPLINFOA {
  std::uint32_t dwSize;
  std::uint32_t dwFlags;
  std::uint32_t dwHelpContext;
  CplLParam lData;
  void* hIcon;
  char szName[32];
  char szInfo[64];
  char szHelpFile[128];
};

extern "C" CplLong CPlApplet(CplHwnd hwndCPl, unsigned msg, CplLParam lParam1, CplLParam lParam2);
