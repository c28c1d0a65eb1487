// quillmere-capture: the piece rendered offline, every frame exactly as a viewer with a perfect
// display would see it, to a video with its soundtrack, to stills or to frame files.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "benchmark_command.hpp"
#include "benchmark_output.hpp"
#include "capture_loop.hpp"
#include "capture_options.hpp"
#include "capture_outputs.hpp"
#include "common/error.hpp"
#include "common/log.hpp"
#include "frame_timeline.hpp"
#include "offscreen_capture.hpp"
#include "pending_outputs.hpp"
#include "platform/standard_streams.hpp"
#include "platform/terminal.hpp"
#include "progress_report.hpp"
#include "quillmere_version.hpp"

#if !defined(_WIN32)
#include <fcntl.h>
#endif

namespace {

constexpr int EXIT_BAD_ARGUMENTS = 2;

std::atomic<bool> g_stop{false};

extern "C" void request_stop(int) {
    g_stop.store(true);
}

int bad_arguments(const std::string& message) {
    std::fprintf(stderr,
                 "quillmere-capture: %s\nTry 'quillmere-capture --help' for more information.\n",
                 message.c_str());
    return EXIT_BAD_ARGUMENTS;
}

int failed(const quillmere::Error& error) {
    quillmere::write_startup_report(error);
    return quillmere::EXIT_STARTUP_FAILURE;
}

// Standard output closed once all is printed: a file system that reports a failed write only at
// the close (NFS, a quota) still fails the run.
int closed_output() {
    if (std::fclose(stdout) != 0) {
        return failed(quillmere::Error(std::string("could not write to standard output: ") +
                                       std::strerror(errno)));
    }
    return 0;
}

// Prints `text` (`what` names it in a failure) on standard output and closes it: a text that
// could not be written (a full disk, a closed pipe or descriptor) is a failure, not a success.
int print_and_close(const std::string& text, const char* what, bool output_closed) {
    if (output_closed) {
        return failed(quillmere::Error(std::string("standard output is closed: ") + what +
                                       " has nowhere to go"));
    }
    const quillmere::Result<void> printed =
        quillmere::benchmark::write_report_stream(stdout, text, what);
    return printed ? closed_output() : failed(printed.error());
}

bool descriptor_closed(int fd) {
#if defined(_WIN32)
    static_cast<void>(fd);
    return false;
#else
    return fcntl(fd, F_GETFD) == -1 && errno == EBADF;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quillmere;
    using namespace quillmere::tools;
    // Closed standard streams get the null device, so that no file opened later takes their
    // place; a closed standard output is remembered, as what is printed there would be lost.
    const bool output_closed = descriptor_closed(1);
    platform::ensure_standard_streams_open();
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const Result<CaptureOptions> options = parse_capture_options(arguments);
    if (!options) {
        return bad_arguments(options.error().message());
    }
    if (options->help) {
        return print_and_close(capture_usage(), "the help", output_closed);
    }
    if (options->version) {
        return print_and_close(std::string("quillmere-capture ") + VERSION + "\n", "the version",
                               output_closed);
    }
    const FrameTimeline timeline(options->fps);
    auto plan = plan_outputs(*options, timeline);
    if (!plan) {
        return bad_arguments(plan.error().message());
    }
    if (options->benchmark) {
        if (auto frames = benchmark::benchmark_frames(*options, timeline); !frames) {
            return bad_arguments(frames.error().message());
        }
    }

    if (options->benchmark && output_closed) {
        return failed(quillmere::Error("standard output is closed: the report has nowhere to go"));
    }

    // A write to an ffmpeg that has gone must fail, not end the program; Ctrl-C, SIGTERM and
    // SIGHUP (a closed terminal or a dropped remote session) end the capture within a second,
    // leaving nothing behind.
#if !defined(_WIN32)
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGHUP, request_stop);
#endif
    std::signal(SIGINT, request_stop);
    std::signal(SIGTERM, request_stop);
    log::set_filter("warn");
    log::set_colored(platform::stderr_is_terminal());

    auto source = OffscreenCapture::create({options->width, options->height}, timeline);
    if (!source) {
        return failed(source.error());
    }
    if (options->benchmark) {
        const Result<void> measured =
            benchmark::run_benchmark_command(*options, timeline, **source, g_stop, stdout);
        return measured ? closed_output() : failed(measured.error());
    }
    // Declared before the outputs, so that ffmpeg has ended before unfinished files are removed.
    PendingOutputs pending;
    const CapturePlan frames = plan->frames;
    auto outputs = CaptureOutputs::open(*options, timeline, std::move(*plan), pending, &g_stop);
    if (!outputs) {
        return failed(outputs.error());
    }

    ProgressReport progress(frames.frames_to_run(), platform::stderr_is_terminal(), stderr);
    FrameObserver* const observers[] = {&progress};
    const Result<void> captured = run_capture(**source, frames, *outputs, observers, g_stop);
    progress.finish();
    if (!captured) {
        return failed(captured.error());
    }
    if (auto finished = outputs->finish(); !finished) {
        return failed(finished.error());
    }
    if (auto committed = pending.commit(); !committed) {
        return failed(committed.error());
    }
    return 0;
}
