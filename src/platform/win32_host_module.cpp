// Binds the delay-loaded Node-API imports, which the import library names as
// node.exe, to the executable that hosts the addon, whatever its name.
#include <delayimp.h>
#include <windows.h>

#include <cstring>

namespace {

FARPROC WINAPI bind_to_host(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || _stricmp(info->szDll, "node.exe") != 0) return nullptr;
  return reinterpret_cast<FARPROC>(GetModuleHandleW(nullptr));
}

}  // namespace

extern "C" PfnDliHook __pfnDliNotifyHook2 = bind_to_host;
