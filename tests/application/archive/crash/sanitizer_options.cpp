// The archive loop forks a child for every kill; under AddressSanitizer a fork with the default
// quarantine costs tens of milliseconds (see the platform crash loops), so a small one keeps
// the loop within its time bound.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=8"; }
#endif
