// The score report on a board's real files: the league as the server's own league.json has
// it, and a folder without a score file.
#include "door/score_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "game/score_file.h"
#include "runtime/text.h"
#include "testing/fake_board.h"

namespace quarrigan {
namespace {

using ::testing::HasSubstr;

TEST(ScoreReport, TheLeaguesJsonIsTheLeagueFilesOwn) {
  FakeBoard server;
  server.WriteFile("boards/ALPHA/Quarr.dat", RecordLine({"", "12-01-2026", ""}) +
                                                 RecordLine({"Ann", "12-21-2026", " 900"}) +
                                                 RecordLine({"Al", "12-20-2026", " 100"}));
  server.WriteFile("boards/BETA/Quarr.dat", RecordLine({"", "12-01-2026", ""}) +
                                                RecordLine({"Bea \\", "12-22-2026", " 500"}));
  // A board made but never called has no score file yet.
  std::filesystem::create_directories(server.Path("boards/EMPTY"));
  const std::vector<std::string> tags = {"ALPHA", "BETA", "EMPTY"};
  WriteLeague(server.files(), tags, "12-22-2026", 1, [] { return std::int64_t{2}; });
  ASSERT_TRUE(server.Exists("league.json"));
  const ToolResult report = LeagueReport(server.files(), tags, "12-22-2026", "json");
  EXPECT_EQ(report.status, 0) << report.error;
  EXPECT_EQ(report.output, server.ReadFile("league.json"));
  EXPECT_THAT(report.output, HasSubstr("\"Bea \\\\\""));
  EXPECT_EQ(LeagueReport(server.files(), tags, "12-22-2026", "text").output,
            server.ReadFile("league.txt"));
}

TEST(ScoreReport, AFolderWithoutAScoreFileIsOneLineOnStandardError) {
  FakeBoard board;
  board.RemoveFile(kScoreFileName);
  const ToolResult report = ScoreReport(board.files(), "html", false);
  EXPECT_EQ(report.status, 1);
  EXPECT_EQ(report.output, "");
  EXPECT_EQ(report.error, "quarrigan: Quarr.dat: open: No such file or directory (error 53)\n");
  // Reading makes no lock file where there was none.
  EXPECT_FALSE(board.Exists(kScoreLockName));
}

}  // namespace
}  // namespace quarrigan
