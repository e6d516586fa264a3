// Fuzz target: Quarr.dat as any bytes, read, sorted, saved and drawn as both bulletins. What the
// door writes back must read again as the same table; a visit's save must keep every other
// player's record as it was, put this player's account in, and leave the table sorted.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/fuzz_door.h"
#include "game/score_file.h"
#include "reports/bulletin_text.h"
#include "runtime/endings.h"
#include "runtime/text.h"

namespace {

using namespace quarrigan;

constexpr int kFirstPlayerSlot = 2;
constexpr std::int32_t kMoney = 4321;

using Record = std::tuple<std::string, std::string, std::string>;

// The records of everyone but the caller, in order of their fields.
std::vector<Record> OthersOf(const ScoreTable& table, const std::string& caller) {
  std::vector<Record> others;
  for (int slot = kFirstPlayerSlot; slot <= table.tableCount; ++slot) {
    const ScoreEntry& entry = table.slots[slot];
    if (Capitals(entry.name) != Capitals(caller)) {
      others.emplace_back(entry.name, entry.date, entry.score);
    }
  }
  std::sort(others.begin(), others.end());
  return others;
}

void CheckSave(const std::string& contents, const ScoreTable& before) {
  FuzzDoor rig;
  rig.files.files[kScoreFileName] = contents;
  Door& d = rig.door;
  d.userName = "JOHN DOE";
  d.visitDate = "12-22-2026";
  LoadScores(d);
  // As the entry flow does for a caller the table does not hold.
  if (d.playerName.empty()) d.playerName = d.userName;
  d.money = kMoney;
  SaveScores(d);

  const ScoreTable after = ReadScoreTable(rig.files.files[kScoreFileName]);
  if (OthersOf(after, d.userName) != OthersOf(before, d.userName)) std::abort();
  bool saved = false;
  for (int slot = kFirstPlayerSlot; slot <= after.tableCount; ++slot) {
    const ScoreEntry& entry = after.slots[slot];
    saved = saved || (entry.name == d.playerName && entry.score == NumberText(kMoney));
    if (slot > kFirstPlayerSlot &&
        TextNumber(after.slots[slot - 1].score) < TextNumber(entry.score)) {
      std::abort();
    }
  }
  // Only a full table that does not hold the player has no room for the account; a table of a
  // later month than the visit's takes no result of it.
  const bool closed = MonthClosedSince(d.visitDate, before.slots[1].date);
  if (!saved && before.tableCount < ScoreTable::kLastSlot && !closed) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string contents = FuzzBytes(data, size);
  ScoreTable table;
  try {
    table = ReadScoreTable(contents);
  } catch (const RuntimeFailure&) {
    return 0;  // a record cut short is refused through the trap
  }
  const ScoreTable read = table;
  SortScores(table);
  const std::string written = ScoreFileText(table);
  if (ScoreFileText(ReadScoreTable(written)) != written) std::abort();
  (void)AnsiBulletinText(table, "Quarrigan");
  (void)PlainBulletinText(table, "Quarrigan");
  CheckSave(contents, read);
  return 0;
}
