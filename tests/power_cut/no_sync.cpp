// Preloaded into quibol, this takes away every way a program makes its
// writes durable: each call succeeds and does nothing, as on a disk that
// acknowledges a flush it never does. No system header is included, so that
// these definitions are the only declarations of the calls here.
extern "C" {

int fsync(int) {
  return 0;
}

int fdatasync(int) {
  return 0;
}

int syncfs(int) {
  return 0;
}

void sync() {}

int sync_file_range(int, long, long, unsigned) {
  return 0;
}

int msync(void*, unsigned long, int) {
  return 0;
}
}
