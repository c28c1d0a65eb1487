#pragma once

#include <string_view>

namespace quillmere {

// Writes one whole record (one or more complete lines) to standard error and sends it on at once,
// so that a run that is killed or hangs afterwards still leaves it in the file or pipe standard
// error goes to: msvcrt buffers a redirected standard error fully, and the buffer is lost
// with the process. The record is handed to the stream in one call, which the C library makes
// whole with respect to other threads, so records from different threads never interleave.
void write_standard_error(std::string_view record);

}  // namespace quillmere
