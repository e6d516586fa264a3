// Types keys at a program and times each echo: the letter x and a backspace in turn, on the
// connection inherited as descriptor 3, each timed from its write until the letter, or the
// blank that erases it, comes back. Prints one time a line in microseconds, then "bytes N":
// everything received. Written in C so that the figures hold the program's time, not a driver's.
//   key_probe COUNT GAP_MICROSECONDS
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { kLine = 3, kTimeoutMs = 10000 };

static long long NowNs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Reads what has arrived; with a wait, blocks until something does. -1 when the line is gone.
static long ReadSome(char* buffer, size_t size, int waitMs) {
  struct pollfd line = {kLine, POLLIN, 0};
  const int ready = poll(&line, 1, waitMs);
  if (ready < 0) return -1;
  if (ready == 0) return waitMs > 0 ? -1 : 0;
  const ssize_t got = read(kLine, buffer, size);
  return got <= 0 ? -1 : got;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fputs("usage: key_probe COUNT GAP_MICROSECONDS\n", stderr);
    return 2;
  }
  const long count = atol(argv[1]);
  const long gapUs = atol(argv[2]);
  long long received = 0;
  char buffer[4096];
  for (long i = 0; i < count; ++i) {
    const char key = i % 2 == 0 ? 'x' : 8;
    const char mark = i % 2 == 0 ? 'x' : ' ';
    if (gapUs > 0) {
      usleep((useconds_t)gapUs);
      long got;
      while ((got = ReadSome(buffer, sizeof buffer, 0)) > 0) received += got;
      if (got < 0) return 1;
    }
    const long long sent = NowNs();
    if (write(kLine, &key, 1) != 1) return 1;
    for (;;) {
      const long got = ReadSome(buffer, sizeof buffer, kTimeoutMs);
      if (got < 0) {
        fprintf(stderr, "key_probe: no echo for key %ld\n", i);
        return 1;
      }
      received += got;
      if (memchr(buffer, mark, (size_t)got)) break;
    }
    printf("%.3f\n", (double)(NowNs() - sent) / 1000.0);
  }
  // The end of the last echo.
  usleep(20000);
  long got;
  while ((got = ReadSome(buffer, sizeof buffer, 0)) > 0) received += got;
  printf("bytes %lld\n", received);
  return 0;
}
