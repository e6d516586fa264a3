// A node number for a visit that no board numbered: the lowest one whose claim no running
// visit holds, claimed by an fcntl lock on a file in the console folder for the visit's life.
#pragma once

#include <string>

namespace quarrigan {

class NodeClaim {
 public:
  static constexpr int kLastNode = 9999;

  // Claims in folder (made with mode 0700 when missing); Node() is empty when none could be.
  explicit NodeClaim(const std::string& folder);
  ~NodeClaim();
  NodeClaim(const NodeClaim&) = delete;
  NodeClaim& operator=(const NodeClaim&) = delete;

  const std::string& Node() const { return node_; }

 private:
  int fd_ = -1;
  std::string node_;
};

}  // namespace quarrigan
