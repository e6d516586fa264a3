// How long the door's own work takes, with its files in memory: a whole simulated day of play,
// the score table's save with its bulletins, and redrawing the sysop's screen.
#include <benchmark/benchmark.h>

#include <string>

#include "reports/bulletin_text.h"
#include "runtime/posix/terminal_renderer.h"
#include "runtime/screen.h"
#include "runtime/text.h"
#include "testing/golden_coins.h"
#include "testing/memory_board.h"
#include "visit/score_table.h"

namespace quarrigan {
namespace {

using namespace std::chrono_literals;

// A new player's whole day: entry screens, 15 turns, double or nothing declined, the save,
// bulletins, the listing declined and goodbye.
void BM_WholeDayOfPlay(benchmark::State& state) {
  std::string typed = "\r\r\r\r1\r\r";
  GoldenCoins coins;
  for (int turn = 0; turn < 15; ++turn) typed += "10;" + coins.NextTurn().winningCall() + ";y\r";
  typed += "n\rn\r";
  {
    // A script that went astray would time out instead, and measure the wrong visit.
    MemoryBoard board;
    board.caller.TypeAt(0ms, typed);
    board.Run();
    if (board.files.files[kActivityLogName].find("Game Complete") == std::string::npos) {
      state.SkipWithError("the scripted day did not end with Game Complete");
      return;
    }
  }
  for (auto _ : state) {
    MemoryBoard board;
    board.caller.TypeAt(0ms, typed);
    benchmark::DoNotOptimize(board.Run());
    benchmark::DoNotOptimize(board.caller.Received().size());
  }
}
BENCHMARK(BM_WholeDayOfPlay)->Unit(benchmark::kMicrosecond);

// What a save does with a full table besides the file system: read, sort, write out, and draw
// both bulletins.
void BM_FullTableSave(benchmark::State& state) {
  std::string contents = RecordLine({"JOHN SMITH", "11-30-2026", NumberText(1200)});
  for (int player = 0; player < 50; ++player) {
    contents += RecordLine({"PLAYER " + std::to_string(player), "12-21-2026",
                            NumberText((player * 7919) % 1000 - 300)});
  }
  for (auto _ : state) {
    ScoreTable table = ReadScoreTable(contents);
    SortScores(table);
    benchmark::DoNotOptimize(ScoreFileText(table).size());
    benchmark::DoNotOptimize(AnsiBulletinText(table, "Quarrigan").size());
    benchmark::DoNotOptimize(PlainBulletinText(table, "Quarrigan").size());
  }
}
BENCHMARK(BM_FullTableSave);

// One text line scrolled into a full text area, then the changes sent to the terminal.
void BM_ScrollAndRender(benchmark::State& state) {
  Screen screen;
  TerminalRenderer renderer(screen, -1);
  screen.SetScrollRegion(1, 23);
  for (int row = 0; row < 23; ++row) screen.WriteLine(std::string(79, 'x'));
  renderer.RenderChanges();
  for (auto _ : state) {
    screen.WriteLine("The toss is EVEN!");
    benchmark::DoNotOptimize(renderer.RenderChanges().size());
  }
}
BENCHMARK(BM_ScrollAndRender);

}  // namespace
}  // namespace quarrigan
