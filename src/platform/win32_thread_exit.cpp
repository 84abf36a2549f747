// Keeps the destructors that the compiler registers for this DLL's
// thread_local objects in a list of the thread's own, instead of handing them
// to the MinGW runtime, so that run_thread_exit_destructors can run them while
// the thread is still whole.
#include <cstdlib>

#include "platform/thread_exit.hpp"

namespace {

struct Destructor {
  void (*run)(void*);
  void* object;
  Destructor* next;
};

// Trivially destructible, so that keeping it registers nothing itself.
thread_local Destructor* pending = nullptr;

}  // namespace

// The compiler's call for every thread_local object with a destructor; the
// definition here takes the place of the runtime's within this DLL.
extern "C" int __cxa_thread_atexit(void (*run)(void*), void* object, void* /*dso_handle*/) {
  auto* entry = static_cast<Destructor*>(std::malloc(sizeof(Destructor)));
  if (!entry) return -1;
  *entry = {run, object, pending};
  pending = entry;
  return 0;
}

namespace asn1::platform {

void run_thread_exit_destructors() {
  while (Destructor* entry = pending) {
    pending = entry->next;
    entry->run(entry->object);
    std::free(entry);
  }
}

}  // namespace asn1::platform
