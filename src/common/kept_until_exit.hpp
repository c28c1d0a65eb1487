#pragma once

#include <memory>

namespace quillmere {

// Takes `object` out of the release that follows: it is never destroyed, and its memory stays
// reachable (a leak checker does not count it) until the process ends. For what live GPU work
// still rests on when the program ends without a teardown, such as the window under a swapchain.
// Main thread only.
void keep_until_exit(std::shared_ptr<void> object);

}  // namespace quillmere
