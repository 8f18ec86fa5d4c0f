/*
 * Hands glibc's unused heap memory back; without glibc it does nothing.
 */
#include "platform/processmemory.h"

#include <malloc.h>

namespace velmora::ProcessMemory {

void releaseFree() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace velmora::ProcessMemory
