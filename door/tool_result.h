// What one of the sysop's tools has to say: the exit status and the texts for standard output
// and standard error, which the program writes; the tools themselves never touch them.
#pragma once

#include <string>

namespace quarrigan {

struct ToolResult {
  int status = 0;
  std::string output;
  std::string error;
};

}  // namespace quarrigan
