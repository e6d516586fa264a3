// The least a started program can do before its first byte: write it. Then it waits to be
// killed, as the door is, so that its end does not close the line under the byte.
#include <unistd.h>

int main(void) {
  if (write(STDOUT_FILENO, "x", 1) != 1) return 1;
  pause();
  return 0;
}
