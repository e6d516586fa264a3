// A console program's connection to a running visit: it mirrors the visit's screen, learns
// whether it has the keys, and sends them.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "console/console_wire.h"
#include "runtime/screen.h"

namespace quarrigan {

// The node shown for a socket's file name ("node-2.sock" is 2, "pid-77.sock" is pid 77).
std::string ConsoleSocketLabel(const std::string& fileName);

class WatcherSession {
 public:
  WatcherSession() = default;
  ~WatcherSession();
  WatcherSession(const WatcherSession&) = delete;
  WatcherSession& operator=(const WatcherSession&) = delete;

  // Connects within a bound, makes sure the listener is this user or root, and says hello:
  // wire::kModeWatch to watch, wire::kModeAsk for the summary. False when it could not:
  // NobodyThere() when nobody listens (a visit that has ended or was killed), else Why() says
  // why ("not answering", a listener of another user).
  bool Connect(const std::string& address, char mode);
  bool NobodyThere() const { return nobody_; }
  const std::string& Why() const { return why_; }
  int Descriptor() const { return fd_; }

  // Waits, up to the limit, for the visit's first answer: the role for a watcher, the summary
  // for a listing. False when none came, and Why() says why: not answering (a visit that
  // accepts but does not answer), closed without an answer, refused by the visit, or another
  // wire (OtherWire()).
  bool AwaitAnswer(std::chrono::milliseconds limit);

  // The wire the visit speaks: 0 until it has answered, 1 for a visit that said no version.
  int VisitWire() const { return visitWire_; }
  // A visit of another wire: nothing more it sends is applied.
  bool OtherWire() const { return visitWire_ != 0 && visitWire_ != wire::kWireVersion; }

  // Reads what has come, without blocking, and applies it. False once the visit has closed
  // the connection.
  bool Receive();
  // Sends one key (the door's key codes); dropped unless this watcher has the keys.
  void SendKey(const std::string& key);

  const Screen& Mirror() const { return mirror_; }
  bool HasKeys() const { return hasKeys_; }
  bool RoleKnown() const { return roleKnown_; }
  const std::string& Node() const { return node_; }
  bool Ended() const { return ended_; }
  const std::string& EndText() const { return endText_; }
  const std::optional<VisitSummary>& Summary() const { return summary_; }

 private:
  int fd_ = -1;
  bool nobody_ = false;
  std::string why_;
  int visitWire_ = 0;
  bool closed_ = false;
  FrameReader reader_;
  Screen mirror_;
  bool hasKeys_ = false;
  bool roleKnown_ = false;
  std::string node_;
  bool ended_ = false;
  std::string endText_;
  std::optional<VisitSummary> summary_;
};

}  // namespace quarrigan
