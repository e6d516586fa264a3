// Bulletin files.
#include "reports/bulletins.h"

#include "reports/bulletin_text.h"

namespace quarrigan {

void WriteBulletins(Door& d) {
  // Held so that no sysop key or time limit can leave a bulletin half written.
  Events::HoldAll hold(d.events);
  d.platform.files.WriteFile(d.config.ansiBulletinPath, AnsiBulletinText(d.scores, d.titleText));
  d.platform.files.WriteFile(d.config.plainBulletinPath, PlainBulletinText(d.scores, d.titleText));
}

}  // namespace quarrigan
