#pragma once

namespace quillmere::platform {

// The processors this process may run on, at least 1: its affinity mask where the system has
// one, so that `taskset`, a container's CPU set or a Windows affinity setting is respected, and
// otherwise every processor online.
[[nodiscard]] unsigned usable_processor_count();

}  // namespace quillmere::platform
