#pragma once

namespace quillmere::platform {

// Whether standard error is an interactive terminal (the logger colours its records then).
[[nodiscard]] bool stderr_is_terminal();

}  // namespace quillmere::platform
