// Static restore slots, run from destructors, atexit and the fatal-signal handler.
#include "runtime/posix/terminal_restore.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "runtime/posix/descriptor_write.h"
#include "runtime/posix/fatal_signals.h"

namespace quarrigan {
namespace {

// A restore runs in a signal handler, so everything it needs is copied into static storage.
struct Slot {
  // Registering makes a free slot pending, and running takes it. A slot taken at exit or in the
  // signal handler stays taken; RunTerminalRestore and ForgetTerminalRestore make it free again.
  enum State : int { kFree = 0, kPending = 1, kTaken = 2 };
  volatile std::sig_atomic_t state = kFree;
  int fd = -1;
  bool isSettings = false;
  termios settings{};
  std::array<char, kMaxRestoreBytes> bytes{};
  std::size_t length = 0;
};

constexpr int kSlotCount = 8;
constexpr int kSignalWriteStallMillis = 500;

std::array<Slot, kSlotCount> slots;
bool hooksInstalled = false;

void Run(Slot& slot) {
  if (slot.state != Slot::kPending) return;
  // Marked before the work, so that a fatal signal in the middle of a restore does not run the
  // same one again from the handler.
  slot.state = Slot::kTaken;
  if (slot.isSettings) {
    tcsetattr(slot.fd, TCSANOW, &slot.settings);
  } else {
    WriteAllBytes(slot.fd, slot.bytes.data(), slot.length, kSignalWriteStallMillis);
  }
}

void OnExit() { RunAllTerminalRestores(); }

void InstallHooks() {
  // atexit runs a function once for each time it was registered, so later registrations stop here.
  if (hooksInstalled) return;
  hooksInstalled = true;
  std::atexit(OnExit);
  // The fatal-signal handler runs every pending restore.
  InstallFatalSignalHandler();
}

Slot* FreeSlot() {
  for (Slot& slot : slots) {
    if (slot.state == Slot::kFree) return &slot;
  }
  return nullptr;
}

int IndexOf(const Slot& slot) { return static_cast<int>(&slot - slots.data()); }

}  // namespace

int RegisterTerminalSettings(int fd, const termios& settings) {
  InstallHooks();
  Slot* slot = FreeSlot();
  if (slot == nullptr) return -1;
  slot->fd = fd;
  slot->isSettings = true;
  slot->settings = settings;
  // Set after the other fields, because Run looks at it first and then uses them.
  slot->state = Slot::kPending;
  return IndexOf(*slot);
}

int RegisterTerminalBytes(int fd, std::string_view bytes) {
  // Checked before anything is set up: the slot's array holds 64 bytes, and copying a longer text
  // would run past its end.
  if (bytes.size() > kMaxRestoreBytes) return -1;
  InstallHooks();
  Slot* slot = FreeSlot();
  if (slot == nullptr) return -1;
  slot->fd = fd;
  slot->isSettings = false;
  std::memcpy(slot->bytes.data(), bytes.data(), bytes.size());
  slot->length = bytes.size();
  slot->state = Slot::kPending;
  return IndexOf(*slot);
}

void RunTerminalRestore(int slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  Run(slots[slot]);
  // Freed even if the exit hook had already taken it, so the owner can call this without knowing
  // whether the restore has run.
  slots[slot].state = Slot::kFree;
}

void ForgetTerminalRestore(int slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  slots[slot].state = Slot::kFree;
}

void RunAllTerminalRestores() {
  // From the highest slot down: FreeSlot gives out the lowest free one, so restores registered in
  // a row are undone latest first.
  for (int index = kSlotCount - 1; index >= 0; --index) Run(slots[index]);
}

int WriteAllBytes(int fd, const char* data, std::size_t size, int stallMillis) {
  const WriteResult result = WriteFully(fd, std::string_view(data, size), false,
                                        std::chrono::milliseconds{stallMillis}, false);
  switch (result.outcome) {
    case WriteOutcome::kDone:
      return 0;
    case WriteOutcome::kStalled:
      return ETIMEDOUT;
    case WriteOutcome::kFailed:
      break;
  }
  return result.errnoValue;
}

}  // namespace quarrigan
