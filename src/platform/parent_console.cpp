#include "platform/parent_console.hpp"

#if defined(_WIN32)
#include "platform/windows_headers.hpp"

#include <io.h>

#include <cstdio>
#endif

namespace quillmere::platform {

void connect_standard_error_to_parent_console() {
#if defined(_WIN32)
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        return;  // redirected, or a console program's own console
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS) == 0) {
        return;  // no console to write to
    }
    if (std::freopen("CONOUT$", "w", stderr) != nullptr) {
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        // The system's own record of standard error follows the stream.
        SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr))));
    }
#endif
}

}  // namespace quillmere::platform
