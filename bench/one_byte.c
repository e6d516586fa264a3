// The least a started program can do before its first byte: write it.
#include <unistd.h>

int main(void) { return write(STDOUT_FILENO, "x", 1) == 1 ? 0 : 1; }
