#include "benchmark_output.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "fixed_decimals.hpp"
#include "platform/file_replacement.hpp"
#include "platform/file_streams.hpp"
#include "platform/utf8_paths.hpp"
#include "temporary_names.hpp"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

namespace quillmere::benchmark {
std::string format_report_header(const BenchmarkDescription& description) {
    const BenchmarkFrames& frames = description.frames;
    const std::uint64_t count = frames.last_frame - frames.first_frame + 1;
    const auto seconds = [&](std::uint64_t frame) {
        return fixed(static_cast<double>(frame) / description.fps, 3);
    };
    std::array<char, 32> rate{};
    std::snprintf(rate.data(), rate.size(), "%g", description.fps);
    std::string out = "Benchmark: " + std::to_string(description.extent.width) + "x" +
                      std::to_string(description.extent.height) + " at " + rate.data() +
                      " fps, frames " + std::to_string(frames.first_frame) + " to " +
                      std::to_string(frames.last_frame) + " (" + std::to_string(count) +
                      " frames, " + seconds(frames.first_frame) + " s to " +
                      seconds(frames.last_frame) + " s of the piece)\n";
    out += "Device: " + description.device_name +
           "; GPU timestamps: " + std::to_string(description.timestamps.valid_bits) +
           " valid bits, " + fixed(static_cast<double>(description.timestamps.period_ns), 3) +
           " ns a tick\n";
    out +=
        "Times in milliseconds. Frame: scene update, copy, recording and submission, then the\n"
        "wait for the GPU and the timestamp read. CPU: the first three steps; GPU: the render\n"
        "pass between its timestamps. Median: the middle value, or the mean of the two middle\n"
        "ones; p99: nearest rank, the sorted value at rank ceil(0.99 n). fps: frames over the\n"
        "sum of their frame times.\n";
    return out;
}

#if defined(_WIN32)

// A new file beside the report, then put in its place in one step (a Windows file system has no
// FIFOs to write in place, and the links a user makes are followed by the system).
Result<void> write_report_file(const std::filesystem::path& path, std::string_view text,
                               const std::atomic<bool>*) {
    const std::string shown = platform::utf8_from_path(path);
    const std::filesystem::path directory = path.parent_path();
    tools::remove_stale_temporaries(directory);
    const std::filesystem::path partial =
        directory / platform::path_from_utf8(tools::temporary_file_name(
                        platform::utf8_from_path(path.filename()), tools::random_token(), 0, ""));
    std::FILE* file = platform::open_file(partial, "wb");
    if (file == nullptr) {
        return fail("Could not write the report to " + shown + ": " + std::strerror(errno));
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int write_error = written ? 0 : errno;
    const int close_error = std::fclose(file) == 0 ? 0 : errno;
    std::error_code ignored;
    if (!written || close_error != 0) {
        std::filesystem::remove(partial, ignored);
        return fail("Could not write the report to " + shown + ": " +
                    std::strerror(!written ? write_error : close_error));
    }
    if (auto replaced = platform::replace_file(partial, path); !replaced) {
        std::filesystem::remove(partial, ignored);
        return fail(Error("Could not move the report to " + shown, {replaced.error().message()}));
    }
    return {};
}

#else

namespace {

// Writes all of `text` to the open descriptor `fd`; the errno of the failure, or 0.
int write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Opens `path` to write. A FIFO is opened without waiting, again and again until a reader has
// opened it: a plain open() would wait for one for good, deaf to the signals that set `stop`,
// since they restart it.
int open_in_place(const std::filesystem::path& path, bool fifo, const std::atomic<bool>* stop) {
    if (!fifo) {
        return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
    while (true) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            // The report is far smaller than a pipe holds: plain writes cannot wait long.
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO) {
            return fd;  // no reader is ENXIO; anything else is the answer
        }
        if (stop != nullptr && stop->load()) {
            errno = EINTR;
            return -1;
        }
        const timespec interval{0, 50'000'000L};
        ::nanosleep(&interval, nullptr);
    }
}

Result<void> write_in_place(const std::filesystem::path& path, std::string_view text, bool fifo,
                            const std::atomic<bool>* stop) {
    const int fd = open_in_place(path, fifo, stop);
    if (fd < 0 && errno == EINTR) {
        return fail("interrupted");
    }
    if (fd < 0) {
        return fail("Could not open " + path.string() +
                    " to write the report: " + std::strerror(errno));
    }
    const int write_error = write_all(fd, text);
    const int close_error = ::close(fd) == 0 ? 0 : errno;
    if (write_error != 0 || close_error != 0) {
        return fail("Could not write the report to " + path.string() + ": " +
                    std::strerror(write_error != 0 ? write_error : close_error));
    }
    return {};
}

// Through a temporary name made with O_EXCL, so that no file of the user's is ever opened.
Result<void> replace_whole(const std::filesystem::path& path, std::string_view text) {
    const std::filesystem::path directory = path.parent_path();
    tools::remove_stale_temporaries(directory);
    std::filesystem::path partial;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        partial = directory / tools::temporary_file_name(path.filename().string(),
                                                         tools::random_token(), 0, "");
        fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return fail("Could not write the report to " + path.string() + ": " +
                        std::strerror(errno));
        }
    }
    if (fd < 0) {
        return fail("Could not write the report to " + path.string() +
                    ": no free temporary name beside it");
    }
    const int write_error = write_all(fd, text);
    const int close_error = ::close(fd) == 0 ? 0 : errno;
    if (write_error != 0 || close_error != 0) {
        ::unlink(partial.c_str());
        return fail("Could not write the report to " + path.string() + ": " +
                    std::strerror(write_error != 0 ? write_error : close_error));
    }
    if (::rename(partial.c_str(), path.c_str()) != 0) {
        const int rename_error = errno;
        ::unlink(partial.c_str());
        return fail("Could not move the report to " + path.string() + ": " +
                    std::strerror(rename_error));
    }
    return {};
}

}  // namespace

Result<void> write_report_file(const std::filesystem::path& path, std::string_view text,
                               const std::atomic<bool>* stop) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            return write_in_place(path, text, S_ISFIFO(status.st_mode), stop);
        }
        // The file the link leads to is replaced, and the link kept.
        std::error_code error;
        const std::filesystem::path resolved = std::filesystem::canonical(path, error);
        return replace_whole(error ? path : resolved, text);
    }
    if (errno != ENOENT) {
        return fail("Could not write the report to " + path.string() + ": " + std::strerror(errno));
    }
    // Missing: a new file, or, for a link that leads nowhere yet, a new file where it leads.
    std::filesystem::path resolved = path;
    std::error_code error;
    for (int hops = 0; std::filesystem::is_symlink(resolved, error); ++hops) {
        if (hops == 40) {
            return fail("Could not write the report to " + path.string() +
                        ": too many levels of symbolic links");
        }
        const std::filesystem::path target = std::filesystem::read_symlink(resolved, error);
        if (error) {
            break;
        }
        resolved = target.is_absolute() ? target : resolved.parent_path() / target;
    }
    return replace_whole(resolved, text);
}

#endif

Result<void> write_report_stream(std::FILE* out, std::string_view text, std::string_view what) {
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    const int write_error = errno;
    const bool flushed = std::fflush(out) == 0;
    if (!written || !flushed || std::ferror(out) != 0) {
        return fail("Could not write " + std::string(what) +
                    " to standard output: " + std::strerror(written ? errno : write_error));
    }
    return {};
}

}  // namespace quillmere::benchmark
