// How long the door's own work takes: a whole simulated day of play, and redrawing the
// sysop's screen.
#include <benchmark/benchmark.h>

#include "runtime/posix/terminal_renderer.h"
#include "runtime/screen.h"
#include "testing/fake_board.h"
#include "testing/golden_coins.h"

namespace quarrigan {
namespace {

// A new player's whole day: entry screens, 15 turns, the save, bulletins and goodbye.
void BM_WholeDayOfPlay(benchmark::State& state) {
  std::string typed = "\r\r\r\r1\r\r";
  GoldenCoins coins;
  for (int turn = 0; turn < 15; ++turn) typed += "10;" + coins.NextTurn().winningCall() + ";y\r";
  typed += "n\r";
  for (auto _ : state) {
    auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
    board->caller.TypeAt(0ms, typed);
    benchmark::DoNotOptimize(board->Run());
    benchmark::DoNotOptimize(board->caller.Received().size());
  }
}
BENCHMARK(BM_WholeDayOfPlay)->Unit(benchmark::kMillisecond);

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
