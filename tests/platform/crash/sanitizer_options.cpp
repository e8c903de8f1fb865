// The crash loops fork a writer for every kill. Under AddressSanitizer a fork copies the page
// tables of all the memory the sanitizer keeps touched, and its quarantine of freed blocks
// (256 MiB by default) made each fork cost tens of milliseconds; a small one keeps the loops
// within their time bounds while use-after-free is still caught for recent frees.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=8"; }
#endif
