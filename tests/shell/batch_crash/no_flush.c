/* Preloaded into the killed processes: flushes to the device return at once. A SIGKILL stops
   the process, not the machine, so the page cache keeps every write either way; what survives a
   power cut is tested over the power-cut model instead. This keeps each round cheap. */
int fsync(int fd) {
  (void)fd;
  return 0;
}

int fdatasync(int fd) {
  (void)fd;
  return 0;
}
