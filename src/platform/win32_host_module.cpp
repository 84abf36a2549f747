// Binds the delay-loaded Node-API imports, which the import library names as
// node.exe, to the executable that hosts the addon, whatever its name.
// delayimp.h uses the types of windows.h without including it.
// clang-format off
#include <windows.h>
#include <delayimp.h>
// clang-format on

#include <cstring>

namespace {

FARPROC WINAPI bind_to_host(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || _stricmp(info->szDll, "node.exe") != 0) return nullptr;
  return reinterpret_cast<FARPROC>(GetModuleHandleW(nullptr));
}

}  // namespace

// delayimp.h declares the hook extern "C"; this defines it.
PfnDliHook __pfnDliNotifyHook2 = bind_to_host;
