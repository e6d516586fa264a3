// Starts a program on a socket pair (standard input and output, standard error to /dev/null)
// or on a pseudo-terminal of 80x25 (all three), and prints the microseconds from the fork to the
// first byte it sends; then kills it. Written in C so that no driver's time is in the figure.
// "rlogin" is the socket pair with an rlogin start-up already sent, as a call arrives at inetd.
//   first_byte socket|pty|rlogin FOLDER PROGRAM [ARGUMENTS...]
#define _GNU_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long NowNs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fputs("usage: first_byte socket|pty|rlogin FOLDER PROGRAM [ARGUMENTS...]\n", stderr);
    return 2;
  }
  const int onPty = strcmp(argv[1], "pty") == 0;
  int ours = -1;
  int theirs = -1;
  if (onPty) {
    ours = posix_openpt(O_RDWR | O_NOCTTY);
    if (ours < 0 || grantpt(ours) != 0 || unlockpt(ours) != 0) return 1;
    theirs = open(ptsname(ours), O_RDWR | O_NOCTTY);
    const struct winsize size = {25, 80, 0, 0};
    if (theirs < 0 || ioctl(theirs, TIOCSWINSZ, &size) != 0) return 1;
  } else {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 1;
    ours = pair[0];
    theirs = pair[1];
    static const char kStartup[] = "\0bench\0[BENCH]Bench\0ansi/38400";
    if (strcmp(argv[1], "rlogin") == 0 &&
        write(ours, kStartup, sizeof kStartup) != (ssize_t)sizeof kStartup) {
      return 1;
    }
  }
  const long long started = NowNs();
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    setsid();
    const int errors = onPty ? theirs : open("/dev/null", O_WRONLY);
    if (chdir(argv[2]) != 0 || dup2(theirs, 0) < 0 || dup2(theirs, 1) < 0 || dup2(errors, 2) < 0) {
      _exit(127);
    }
    close(ours);
    execv(argv[3], argv + 3);
    _exit(127);
  }
  close(theirs);
  struct pollfd line = {ours, POLLIN, 0};
  const int ready = poll(&line, 1, 10000);
  const long long arrived = NowNs();
  // A program that ends without a word also wakes the poll, with an end of file: only a byte
  // read counts.
  char first;
  const int got = ready == 1 && (line.revents & POLLIN) && read(ours, &first, 1) == 1;
  kill(child, SIGKILL);
  waitpid(child, NULL, 0);
  if (!got) {
    fputs("first_byte: nothing came\n", stderr);
    return 1;
  }
  printf("%.1f\n", (double)(arrived - started) / 1000.0);
  return 0;
}
