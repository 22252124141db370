// Run-time defaults of the sanitizer runtime, linked into every program and library of a
// sanitizer build, so a test binary started by hand behaves as it does under ctest.
// ASAN_OPTIONS / LSAN_OPTIONS in the environment are read after these and win.

// intercept_tls_get_addr=0: the __tls_get_addr hook of the runtime that ships with GCC 12
// (and LLVM up to 16) takes any dynamic TLS block that happens to start 16 bytes into a
// page for one with a pre-2.25 glibc header and reads a start and a length from the two
// words in front of it. With today's glibc those words are heap data, the leak check at
// exit scans the garbage range and its tracer dies ("Tracer caught signal 11"): a test
// that passed fails, on some runs and not others. Without the hook the blocks are still
// scanned: glibc allocates them with malloc and keeps them in the thread's vector, which
// the check reaches like any other heap memory, so no leak goes unseen for it.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
