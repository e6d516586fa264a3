// The bare loop that the door is measured against: wait, read, echo, and nothing else. A
// backspace is answered with BS blank BS, as the door answers it.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

int main(void) {
  struct termios saved;
  const int onTty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (onTty) {
    struct termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  static const char kReady[] = "ready> ";
  if (write(STDOUT_FILENO, kReady, sizeof kReady - 1) < 0) return 1;
  for (;;) {
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    // Once a minute, like the door's own tick.
    if (poll(&input, 1, 60000) <= 0) continue;
    char in[256];
    const ssize_t got = read(STDIN_FILENO, in, sizeof in);
    if (got <= 0) break;
    char out[3 * sizeof in];
    size_t length = 0;
    for (ssize_t i = 0; i < got; ++i) {
      if (in[i] == 8 || in[i] == 127) {
        out[length++] = 8;
        out[length++] = ' ';
        out[length++] = 8;
      } else {
        out[length++] = in[i];
      }
    }
    if (write(STDOUT_FILENO, out, length) < 0) break;
  }
  if (onTty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return 0;
}
