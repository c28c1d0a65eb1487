#include "platform/standard_streams.hpp"

#include <cstdio>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace quillmere::platform {

#if defined(_WIN32)

namespace {

// The C runtime's descriptor `fd` is not tied to a usable handle: closed, or never given one (a
// program started without a console, or with a handle closed by its parent).
bool descriptor_missing(int fd) {
    const intptr_t handle = _get_osfhandle(fd);
    return handle == -1 || handle == -2;
}

}  // namespace

void ensure_standard_streams_open() {
    std::FILE* const streams[] = {stdin, stdout, stderr};
    for (int fd = 0; fd <= 2; ++fd) {
        if (!descriptor_missing(fd)) {
            continue;
        }
        // The stream is reopened on NUL, which the runtime puts on the lowest free descriptor;
        // that is `fd` itself when the lower ones are in place already, and is moved there when
        // it is not.
        std::FILE* const reopened = std::freopen("NUL", fd == 0 ? "r" : "w", streams[fd]);
        if (reopened != nullptr && _fileno(reopened) != fd && _fileno(reopened) >= 0) {
            _dup2(_fileno(reopened), fd);
        }
    }
}

#else

void ensure_standard_streams_open() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // open gives the lowest free descriptor, which is `fd`: the lower ones are open by now.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

#endif

}  // namespace quillmere::platform
