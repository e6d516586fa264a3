// Node claims: the lowest free number, held while its claim lives.
#include "console/node_claim.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace quarrigan {
namespace {

TEST(NodeClaim, EachVisitTakesTheLowestNodeNoOtherHolds) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quarrigan-nodes-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  // Held by pointer so that it can end before second does. Both live in one process, yet the open
  // file's lock still refuses second node 1, and its loop moves on to 2.
  auto first = std::make_unique<NodeClaim>(folder.string());
  const NodeClaim second(folder.string());
  EXPECT_EQ(first->Node(), "1");
  EXPECT_EQ(second.Node(), "2");
  first.reset();  // that visit ended
  // The file node-1.claim is still on disk; only its lock went with the closed descriptor, so the
  // search succeeds at 1 again.
  const NodeClaim third(folder.string());
  EXPECT_EQ(third.Node(), "1");
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  std::filesystem::remove_all(folder);
}

TEST(NodeClaim, NoClaimInAFolderThatIsALink) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("quarrigan-links-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "elsewhere");
  // A relative target is resolved from the link's own folder, so run leads to root/elsewhere.
  std::filesystem::create_directory_symlink("elsewhere", root / "run");
  const NodeClaim claim((root / "run").string());
  EXPECT_EQ(claim.Node(), "");
  // An empty node alone would not show that no claim file was created through the link.
  EXPECT_TRUE(std::filesystem::is_empty(root / "elsewhere"));
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace quarrigan
