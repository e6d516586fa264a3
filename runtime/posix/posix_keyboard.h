// The sysop's keyboard: the terminal the door runs in, read raw and decoded into key codes.
#pragma once

#include <unistd.h>

#include <chrono>
#include <string>

#include "runtime/key_decoder.h"
#include "runtime/keyboard.h"

namespace quarrigan {

enum class KeyboardMode {
  kWhenTty,  // read the descriptor only when it is a terminal
  kAlways,   // read it whatever it is (a pipe, in tests)
  kNever,    // no local keyboard: the descriptor belongs to someone else
};

class PosixKeyboard : public Keyboard {
 public:
  static constexpr std::chrono::milliseconds kEscapeWait{50};

  // A terminal is put into raw mode (no echo, no line editing, no signals from Ctrl-C, CR
  // kept as CR, output sent as it is, reads that never block) until the keyboard is stopped or
  // destroyed, the program exits or it dies of a fatal signal. escapeWait is how long a started
  // sequence may take to finish.
  explicit PosixKeyboard(int fd = STDIN_FILENO, KeyboardMode mode = KeyboardMode::kWhenTty,
                         std::chrono::milliseconds escapeWait = kEscapeWait);
  ~PosixKeyboard() override;
  PosixKeyboard(const PosixKeyboard&) = delete;
  PosixKeyboard& operator=(const PosixKeyboard&) = delete;

  // One key, or empty. Reads what has arrived; when it ends in a started sequence (a lone
  // ESC, say) it waits up to escapeWait for the rest. Keys already read are held, so call it
  // until it gives empty before waiting on Descriptor(). The terminal is read only when it
  // may have something: at first, and after the wait has reported it (MarkReadable()), until
  // a read has emptied it; so the many event points between two keys cost no system call.
  std::string ReadKey() override;
  void MarkReadable() { readable_ = true; }
  bool CanAnswer() const override { return reading_; }

  // The descriptor to wait on, or -1 when the keyboard is not read (not a terminal, or the
  // terminal has gone away).
  int Descriptor() const { return reading_ ? fd_ : -1; }

  bool InRawMode() const { return restoreSlot_ >= 0; }
  // Puts the terminal back as it was found, before the program prints its last lines there.
  void Stop();

 private:
  // Reads whatever is waiting without blocking; false when nothing came.
  bool ReadAvailable();
  // poll() says there is more to read.
  bool StillReadable();

  int fd_;
  bool reading_ = false;
  bool readable_ = false;
  bool asked_ = false;
  int restoreSlot_ = -1;
  std::chrono::milliseconds escapeWait_;
  KeyDecoder decoder_;
};

}  // namespace quarrigan
