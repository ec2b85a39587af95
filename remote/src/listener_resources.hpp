#pragma once
// What a flood of connections may take from the process: descriptors, held
// connections, and memory kept after the flood has passed.

#include <cstddef>

namespace kv::listener_resources {

// Held connections from which a flood is assumed: once they are all gone,
// freed memory is handed back to the system.
inline constexpr std::size_t floodSize = 256;

// How many connections may be held with this many descriptors, leaving room
// for everything else the application opens.
std::size_t connectionCapacity(std::size_t descriptors, std::size_t maximum);

void returnFreeMemory();

}  // namespace kv::listener_resources
