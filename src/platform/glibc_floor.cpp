// Lets a prebuilt Linux binary load on a glibc older than the build machine's.
// The C++ runtime linked into it refers to three symbols that glibc 2.32 and
// 2.34 introduced or gave new versions: those references are bound here to
// what every glibc since the first of the architecture has.
#include <pthread.h>

#if defined(__x86_64__)
#define ASN1_GLIBC_BASE "GLIBC_2.2.5"
#elif defined(__aarch64__)
#define ASN1_GLIBC_BASE "GLIBC_2.17"
#else
#error "no glibc base version known for this architecture"
#endif

extern "C" {

// libstdc++ reads it to skip atomic reference counting while the process has
// one thread; always answering "several threads" is correct everywhere.
__attribute__((visibility("hidden"))) char __libc_single_threaded = 0;

// The linker sends the runtime's calls here (-Wl,--wrap); these call the
// versions from before glibc 2.34 moved the functions into libc.
int asn1_base_pthread_once(pthread_once_t* once, void (*init)());
int asn1_base_pthread_key_create(pthread_key_t* key, void (*destroy)(void*));
__asm__(".symver asn1_base_pthread_once, pthread_once@" ASN1_GLIBC_BASE);
__asm__(".symver asn1_base_pthread_key_create, __pthread_key_create@" ASN1_GLIBC_BASE);

__attribute__((visibility("hidden"))) int __wrap_pthread_once(pthread_once_t* once, void (*init)()) {
  return asn1_base_pthread_once(once, init);
}

__attribute__((visibility("hidden"))) int __wrap___pthread_key_create(pthread_key_t* key,
                                                                      void (*destroy)(void*)) {
  return asn1_base_pthread_key_create(key, destroy);
}
}
