#pragma once

namespace velmora::test {

// Moves the test program into a mount namespace of its own, so that what its tests mount (a small
// disk, a read-only bind mount) is seen by it alone and goes with it. Without root, into a user
// namespace of its own too, where the program is still the same user, stopped by permissions as
// before, and may mount but do nothing else a user may not. Call it first thing in main, while
// the program has one thread (the kernel refuses a new user namespace to any other). False when
// the system allows neither: tests that mount then skip.
bool enterPrivateMountNamespace();

} // namespace velmora::test
