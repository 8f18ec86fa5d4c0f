#pragma once

// The allocator's hold on memory the program has freed.
namespace velmora::ProcessMemory {

// Hands the free pages the allocator keeps (in the main heap and every thread's arena) back
// to the system, as start-up leaves many behind that an idle program never reuses.
void releaseFree();

} // namespace velmora::ProcessMemory
