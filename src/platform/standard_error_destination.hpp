#pragma once

namespace quillmere::platform {

// Whether what the process writes to standard error reaches anything: a console, a file, a pipe or
// a device it was redirected to. A Windows program started from Explorer has no console and no
// redirect, and one can be started with standard error closed; its reports then reach nobody.
enum class StandardErrorDestination { somewhere, nowhere };

// Looks at standard error as the process was started, and keeps the answer for the rest of the
// run. Call it after connect_standard_error_to_parent_console, which may give standard error a
// console, and before ensure_standard_streams_open puts the null device where there was nothing.
void note_standard_error_destination();

// The answer noted at start-up: somewhere until it has been noted, and always outside Windows,
// where a program has no other way to its viewer.
[[nodiscard]] StandardErrorDestination standard_error_destination();

#if defined(_WIN32)
// The decision itself, for the handle the process holds as its standard error (a HANDLE): none,
// an invalid one, or one that is no longer open (closed before the start) lead nowhere.
[[nodiscard]] StandardErrorDestination destination_of_handle(void* handle);
#endif

}  // namespace quillmere::platform
