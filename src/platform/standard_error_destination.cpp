#include "platform/standard_error_destination.hpp"

#include <atomic>

#if defined(_WIN32)
#include "platform/windows_headers.hpp"
#endif

namespace quillmere::platform {
namespace {

// Written once at start-up on the main thread; read by a report from whichever thread fails.
std::atomic<StandardErrorDestination> noted{StandardErrorDestination::somewhere};

}  // namespace

#if defined(_WIN32)

StandardErrorDestination destination_of_handle(void* handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return StandardErrorDestination::nowhere;
    }
    // A handle value that names nothing open: the type is unknown and the call fails. A device
    // whose type is unknown but which answers is still somewhere.
    SetLastError(NO_ERROR);
    if (GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
        return StandardErrorDestination::nowhere;
    }
    return StandardErrorDestination::somewhere;
}

void note_standard_error_destination() {
    noted.store(destination_of_handle(GetStdHandle(STD_ERROR_HANDLE)));
}

#else

void note_standard_error_destination() {}

#endif

StandardErrorDestination standard_error_destination() {
    return noted.load();
}

}  // namespace quillmere::platform
