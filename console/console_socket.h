// The visit's console offered to the sysop on a Unix domain socket in the door folder, so that
// a door without a terminal can still be watched and given the sysop's keys. Nothing is copied
// or woken while nobody is attached.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/console_folder.h"
#include "console/console_wire.h"
#include "runtime/keyboard.h"
#include "runtime/screen.h"

namespace quarrigan {

inline constexpr const char* kConsoleFolder = "run";

// The socket's file name for a node ("node-2.sock"), or for the process when the node is not
// known or not a plain name ("pid-1234.sock").
std::string ConsoleSocketName(const std::string& node);

class ConsoleSocket : public Keyboard {
 public:
  using Log = std::function<void(const std::string&)>;

  // folder: where the socket is made, created with mode 0700 when missing and from then on
  // used through its descriptor. log receives refusals and failures (standard error when not
  // given).
  ConsoleSocket(const Screen& screen, std::string folder, Log log = {});
  ~ConsoleSocket() override;
  ConsoleSocket(const ConsoleSocket&) = delete;
  ConsoleSocket& operator=(const ConsoleSocket&) = delete;

  // Makes the socket (mode 0600), replacing one left by a visit that was killed. False, with
  // the reason logged, when it cannot; the visit goes on without a console.
  bool Open(const std::string& node);
  bool IsOpen() const { return listener_ >= 0; }
  const std::string& Path() const { return path_; }

  // Asked whenever a console program wants the visit's summary; the node and the count of
  // watchers are filled in here.
  void SetSummary(std::function<VisitSummary()> summary) { summary_ = std::move(summary); }

  // For the door's wait: one descriptor that is readable whenever the listener or a console
  // program needs looking after (-1 while closed), and the looking after.
  int Descriptor() const { return events_; }
  void Ready();

  // Sends what changed on the screen to every watcher.
  void Flush();
  // Sends the last screen and how the visit ended, then closes every connection and removes
  // the socket.
  void Close(const std::string& endText = "");

  // A key from the watcher that has the keys, or empty.
  std::string ReadKey() override;
  // While a watcher with the keys is attached.
  bool CanAnswer() const override;

  int WatcherCount() const;

 private:
  struct Peer;

  void Accept();
  void ReadFrom(Peer& peer);
  void Handle(Peer& peer, const Frame& frame);
  void Send(Peer& peer, char kind, std::string_view payload);
  void SendScreen(Peer& peer);
  void WriteOut(Peer& peer);
  void GiveKeysToNext();
  void DropClosed();
  bool BindListener();
  void RemoveSocketsOfEndedProcesses();
  // Removes the socket's file, and with it the removal on a fatal signal.
  void Unbind();
  void WatchWrites(Peer& peer, bool on);

  const Screen& screen_;
  std::string folderName_;
  ConsoleFolder folder_;
  Log log_;
  std::string node_;
  std::string socketName_;
  std::string path_;  // as the sysop knows it
  int listener_ = -1;
  int events_ = -1;  // epoll over the listener and the peers
  int refusals_ = 0;
  std::vector<std::unique_ptr<Peer>> peers_;
  std::deque<std::string> keys_;
  std::function<VisitSummary()> summary_;
};

}  // namespace quarrigan
