// A door on the fake platform with its files in memory, for the fuzz targets that read a file
// through the door's own routines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "testing/memory_platform.h"
#include "visit/door.h"

namespace quarrigan {

struct FuzzDoor : MemoryPlatform {
  FuzzDoor() { door.localMode = 1; }

  Door door{platform};
};

inline std::string FuzzBytes(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace quarrigan
