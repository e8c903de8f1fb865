// The library loops fork a writer for every kill too: the same small sanitizer quarantine keeps
// each fork cheap.
#include "platform/crash/sanitizer_options.cpp"
