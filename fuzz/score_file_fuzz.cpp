// Fuzz target: Quarr.dat as any bytes, read, sorted, saved and drawn as both bulletins. What the
// door writes back must read again as the same table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_door.h"
#include "game/score_file.h"
#include "reports/bulletin_text.h"
#include "runtime/endings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarrigan;
  ScoreTable table;
  try {
    table = ReadScoreTable(FuzzBytes(data, size));
  } catch (const RuntimeFailure&) {
    return 0;  // a record cut short is refused through the trap
  }
  SortScores(table);
  const std::string written = ScoreFileText(table);
  if (ScoreFileText(ReadScoreTable(written)) != written) std::abort();
  (void)AnsiBulletinText(table, "Quarrigan");
  (void)PlainBulletinText(table, "Quarrigan");

  // The caller looked up in it, as at start-up.
  FuzzDoor rig;
  rig.files.files[kScoreFileName] = FuzzBytes(data, size);
  rig.door.userName = "JOHN DOE";
  try {
    LoadScores(rig.door);
  } catch (const RuntimeFailure&) {
  }
  return 0;
}
