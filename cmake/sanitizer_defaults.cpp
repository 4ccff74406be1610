// Linked into every executable of the sanitizer build (see velk.cmake).
//
// GCC 12's AddressSanitizer runtime guesses the bounds of a dynamic TLS
// block from its address: a block 16 bytes past a page boundary is taken for
// an old glibc's, and the 16 bytes before it are read as its start and size.
// Since glibc 2.25 those bytes are the allocator's own chunk header, so the
// leak checker's stop-the-world scan at exit reads a made-up range and dies
// ("Tracer caught signal 11"). Any program that loads the GL driver hits it
// once its heap lays a block there. Without the interception no dynamic TLS
// range is guessed; the blocks are heap chunks reached from each thread's
// TLS descriptor, which the checker still scans, so no leak goes unseen.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
