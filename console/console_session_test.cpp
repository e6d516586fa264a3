// A console program against what a visit answers first: its wire's version, a visit of the
// first wire that says none, another version, a refusal and a close.
#include "console/console_session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "console/console_wire.h"
#include "testing/temporary_folder.h"

namespace quarrigan {
namespace {

std::string Version(int version) {
  return EncodeFrame(wire::kVersion, std::string(1, static_cast<char>(version)));
}

class WatcherSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_ + "/node-2.sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener_, 4), 0);
  }
  void TearDown() override { close(listener_); }

  // Connects a session in mode, answers it with the given bytes as the visit, closing the
  // connection after them when told, and returns what the session sent.
  std::string Answer(WatcherSession& session, char mode, const std::string& answer,
                     bool thenClose) {
    EXPECT_TRUE(session.Connect(path_, mode));
    const int visit = accept(listener_, nullptr, nullptr);
    EXPECT_GE(visit, 0);
    char hello[64];
    const ssize_t got = read(visit, hello, sizeof(hello));
    EXPECT_EQ(write(visit, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    if (thenClose) {
      close(visit);
    } else {
      kept_ = visit;
    }
    return got > 0 ? std::string(hello, static_cast<std::size_t>(got)) : "";
  }

  void CloseKept() {
    if (kept_ >= 0) close(kept_);
    kept_ = -1;
  }

  TemporaryFolder temporary_{"session"};
  std::string folder_ = temporary_.path();
  std::string path_;
  int listener_ = -1;
  int kept_ = -1;
};

TEST_F(WatcherSessionTest, FirstAnswerSaysWhetherTheVisitSpeaksThisWire) {
  const std::string role = EncodeFrame(wire::kRole, "k2");
  const std::string about =
      EncodeFrame(wire::kAbout, EncodeSummary({"2", "JOHN DOE", "43", "menu", "14:31:07", "0"}));
  const std::string other = "that visit runs another version of quarrigan";
  struct Case {
    const char* what;
    char mode;
    std::string answer;
    bool thenClose;
    bool answered;
    int visitWire;
    std::string why;
  };
  const Case cases[] = {
      {"this wire, watching", wire::kModeWatch, Version(wire::kWireVersion) + role, false, true, 2,
       ""},
      {"this wire, asking", wire::kModeAsk, Version(wire::kWireVersion) + about, true, true, 2, ""},
      {"the first wire, watching", wire::kModeWatch, role, false, false, 1,
       other + " (wire 1, this is 2)"},
      {"the first wire, asking", wire::kModeAsk, about, true, false, 1,
       other + " (wire 1, this is 2)"},
      {"a later wire", wire::kModeWatch, Version(3) + role, false, false, 3,
       other + " (wire 3, this is 2)"},
      {"a version that is no byte", wire::kModeWatch, EncodeFrame(wire::kVersion, "") + role, false,
       false, 0, "its first answer is not a visit's"},
      {"refused", wire::kModeWatch,
       Version(wire::kWireVersion) + EncodeFrame(wire::kRefused, "too many"), true, false, 2,
       "refused: too many"},
      {"closed at once", wire::kModeWatch, "", true, false, 0,
       "closed the connection without an answer"},
      {"silent", wire::kModeWatch, "", false, false, 0, "not answering"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WatcherSession session;
    const std::string hello = Answer(session, c.mode, c.answer, c.thenClose);
    // The hello keeps the first wire's form, so that a visit of that wire answers it at all.
    EXPECT_EQ(hello, EncodeFrame(wire::kHello, std::string(1, c.mode)));
    EXPECT_EQ(session.AwaitAnswer(std::chrono::milliseconds(200)), c.answered);
    EXPECT_EQ(session.VisitWire(), c.visitWire);
    EXPECT_EQ(session.Why(), c.why);
    // Nothing of another wire is taken for an answer.
    const bool watching = c.mode == wire::kModeWatch;
    EXPECT_EQ(session.RoleKnown(), c.answered && watching);
    EXPECT_EQ(session.HasKeys(), c.answered && watching);
    EXPECT_EQ(session.Summary().has_value(), c.answered && !watching);
    if (c.answered && watching) {
      EXPECT_EQ(session.Node(), "2");
    } else if (c.answered) {
      EXPECT_EQ(session.Summary()->caller, "JOHN DOE");
    }
    CloseKept();
  }
}

}  // namespace
}  // namespace quarrigan
