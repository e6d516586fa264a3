// Bulletin files.
#include "reports/bulletins.h"

#include "reports/bulletin_text.h"

namespace quarrigan {

void WriteBulletins(Door& d) {
  FileSystem& files = d.platform.files;
  const DoorConfig& config = d.config;
  files.RemoveStaleTemporaries(config.ansiBulletinPath);
  files.RemoveStaleTemporaries(config.plainBulletinPath);
  // Replaced whole, so the board never shows a half-written bulletin; a board that lets the
  // door write its bulletins but not create files beside them gets them rewritten in place.
  files.ReplaceOrRewriteFile(config.ansiBulletinPath, AnsiBulletinText(d.scores, d.titleText));
  files.ReplaceOrRewriteFile(config.plainBulletinPath, PlainBulletinText(d.scores, d.titleText));
}

}  // namespace quarrigan
