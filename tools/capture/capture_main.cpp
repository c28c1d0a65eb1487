// quillmere-capture: the piece rendered offline, every frame exactly as a viewer with a perfect
// display would see it, to a video with its soundtrack, to stills or to frame files.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "benchmark_command.hpp"
#include "capture_loop.hpp"
#include "capture_options.hpp"
#include "capture_outputs.hpp"
#include "common/error.hpp"
#include "common/log.hpp"
#include "frame_timeline.hpp"
#include "offscreen_capture.hpp"
#include "pending_outputs.hpp"
#include "platform/terminal.hpp"
#include "progress_report.hpp"
#include "quillmere_version.hpp"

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

// Prints the text on standard output; a text that could not be written (a full disk, a closed
// pipe) is a failure, not a success.
int print_text(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::perror("quillmere-capture: standard output");
        return quillmere::EXIT_STARTUP_FAILURE;
    }
    return 0;
}

int failed(const quillmere::Error& error) {
    quillmere::write_startup_report(error);
    return quillmere::EXIT_STARTUP_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quillmere;
    using namespace quillmere::tools;
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const Result<CaptureOptions> options = parse_capture_options(arguments);
    if (!options) {
        return bad_arguments(options.error().message());
    }
    if (options->help) {
        return print_text(capture_usage());
    }
    if (options->version) {
        return print_text(std::string("quillmere-capture ") + VERSION + "\n");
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

    // A write to an ffmpeg that has gone must fail, not end the program; Ctrl-C and SIGTERM end
    // the capture between frames, leaving nothing behind.
#if !defined(_WIN32)
    std::signal(SIGPIPE, SIG_IGN);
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
        return measured ? 0 : failed(measured.error());
    }
    // Declared before the outputs, so that ffmpeg has ended before unfinished files are removed.
    PendingOutputs pending;
    const CapturePlan frames = plan->frames;
    auto outputs = CaptureOutputs::open(*options, timeline, std::move(*plan), pending);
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
