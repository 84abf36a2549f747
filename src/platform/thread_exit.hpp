// The destructors of the calling thread's thread_local objects, run at a
// moment the addon chooses. A MinGW DLL cannot leave them to thread exit: its
// runtime runs them after the thread's emulated TLS is gone, and the thread
// then crashes or never ends. Elsewhere the C++ runtime runs them itself.
#pragma once

namespace asn1::platform {

#if defined(__MINGW32__)
// Runs and forgets the destructors registered on this thread so far.
void run_thread_exit_destructors();
#else
inline void run_thread_exit_destructors() {}
#endif

}  // namespace asn1::platform
