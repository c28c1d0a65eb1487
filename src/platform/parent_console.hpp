#pragma once

namespace quillmere::platform {

// Makes sure the log, written to standard error, can be seen. A Windows program without a console
// of its own still writes to a file or pipe it was redirected to; when it was started from a
// console with nothing redirected, standard error is connected to that console. Elsewhere, and
// when there is nothing to connect to (started from Explorer), nothing changes.
void connect_standard_error_to_parent_console();

}  // namespace quillmere::platform
