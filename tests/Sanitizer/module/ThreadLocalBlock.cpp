// A library with thread-local data of its own, loaded with dlopen as the GL
// drivers are: glibc gives each thread its block on first use, with malloc,
// through __tls_get_addr.
extern "C" void** ThreadLocalBlock() {
  static thread_local void* block[6];
  return block;
}
