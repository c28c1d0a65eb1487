#include "piped_process.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;
#endif

namespace quillmere::tools {

#if defined(_WIN32)

Result<PipedProcess> PipedProcess::start(const std::vector<std::string>& arguments, ProcessLimits) {
    return fail("starting " + (arguments.empty() ? std::string("a program") : arguments[0]) +
                " is not supported on Windows yet");
}
PipedProcess::~PipedProcess() = default;
PipedProcess::PipedProcess(PipedProcess&& other) noexcept
    : name_(std::move(other.name_)),
      pid_(std::exchange(other.pid_, -1)),
      input_(std::exchange(other.input_, -1)),
      limits_(other.limits_) {}
Result<void> PipedProcess::write(std::span<const std::byte>) {
    return fail("no process");
}
Result<void> PipedProcess::finish() {
    return fail("no process");
}
void PipedProcess::close_input() {}
bool PipedProcess::stop_requested() const {
    return false;
}
void PipedProcess::end_child() {}

#else

namespace {

using Clock = std::chrono::steady_clock;

// How long a child told to stop (SIGTERM) is given before it is killed. Short, so that an
// interrupted capture ends within a second whatever the child does.
constexpr std::chrono::milliseconds TERMINATE_GRACE{400};
// How often a wait looks at the stop request and its deadline.
constexpr int POLL_INTERVAL_MS = 50;

std::string seconds_text(std::chrono::milliseconds duration) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(duration.count()) / 1000.0);
    return text;
}

void sleep_briefly() {
    const timespec interval{0, POLL_INTERVAL_MS * 1'000'000L};
    nanosleep(&interval, nullptr);
}

// The files execvp would try for `program`, resolved before the fork, since the search itself is
// not safe between fork and exec in a process with threads.
std::vector<std::string> program_candidates(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        return {program};
    }
    const char* path = std::getenv("PATH");
    const std::string directories = path != nullptr ? path : "/bin:/usr/bin";
    std::vector<std::string> candidates;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = directories.find(':', begin);
        const std::string directory = directories.substr(begin, end - begin);
        candidates.push_back((directory.empty() ? std::string(".") : directory) + "/" + program);
        if (end == std::string::npos) {
            break;
        }
        begin = end + 1;
    }
    return candidates;
}

// The child's side, between fork and exec: only async-signal-safe calls. It dies with its
// parent, takes the pipe as its standard input, gets the default SIGPIPE and an empty signal
// mask back, and runs the first candidate that can be run. On failure the errno goes up
// `report` and the child exits 127.
[[noreturn]] void become_child(pid_t parent, int input, int report,
                               const std::vector<char*>& candidates, char* const* argv) {
    int code = 0;
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        code = errno;
    } else if (getppid() != parent) {
        _exit(127);  // the parent died before the signal was armed
    } else if (input == STDIN_FILENO ? fcntl(input, F_SETFD, 0) != 0
                                     : dup2(input, STDIN_FILENO) < 0) {
        code = errno;
    } else {
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Like execvp: a missing or forbidden file lets the search go on, and a forbidden one
        // is what is reported when nothing else ran.
        code = ENOENT;
        for (char* candidate : candidates) {
            execve(candidate, argv, environ);
            if (errno == EACCES) {
                code = EACCES;
            } else if (errno != ENOENT && errno != ENOTDIR) {
                code = errno;
                break;
            }
        }
    }
    ssize_t ignored = ::write(report, &code, sizeof code);
    static_cast<void>(ignored);
    _exit(127);
}

}  // namespace

Result<PipedProcess> PipedProcess::start(const std::vector<std::string>& arguments,
                                         ProcessLimits limits) {
    if (arguments.empty()) {
        return fail("no program to start");
    }
    std::vector<std::string> candidates = program_candidates(arguments[0]);
    std::vector<char*> candidate_pointers;
    for (std::string& candidate : candidates) {
        candidate_pointers.push_back(candidate.data());
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    // Close-on-exec, so that no other child holds the pipes open; dup2 clears it on the copy
    // that becomes the child's standard input. The report pipe carries a failed exec's errno.
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        return fail(std::string("could not make a pipe: ") + std::strerror(errno));
    }
    int report_ends[2];
    if (pipe2(report_ends, O_CLOEXEC) != 0) {
        const int code = errno;
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        return fail(std::string("could not make a pipe: ") + std::strerror(code));
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        become_child(parent, pipe_ends[0], report_ends[1], candidate_pointers, argv.data());
    }
    const int fork_error = errno;
    close(pipe_ends[0]);
    close(report_ends[1]);
    if (pid < 0) {
        close(pipe_ends[1]);
        close(report_ends[0]);
        return fail("could not start " + arguments[0] + ": " + std::strerror(fork_error));
    }
    int exec_error = 0;
    ssize_t got = -1;
    while ((got = read(report_ends[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    close(report_ends[0]);
    if (got > 0) {
        close(pipe_ends[1]);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return fail("could not start " + arguments[0] + ": " + std::strerror(exec_error));
    }
    // Non-blocking, so that no write waits for good on a child that has stopped reading.
    fcntl(pipe_ends[1], F_SETFL, fcntl(pipe_ends[1], F_GETFL) | O_NONBLOCK);
    return PipedProcess(arguments[0], pid, pipe_ends[1], limits);
}

PipedProcess::~PipedProcess() {
    close_input();
    if (pid_ >= 0) {
        end_child();
    }
}

PipedProcess::PipedProcess(PipedProcess&& other) noexcept
    : name_(std::move(other.name_)),
      pid_(std::exchange(other.pid_, -1)),
      input_(std::exchange(other.input_, -1)),
      limits_(other.limits_) {}

void PipedProcess::close_input() {
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
}

bool PipedProcess::stop_requested() const {
    return limits_.stop != nullptr && limits_.stop->load();
}

void PipedProcess::end_child() {
    close_input();
    if (pid_ < 0) {
        return;
    }
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + TERMINATE_GRACE;
    int status = 0;
    while (Clock::now() < deadline) {
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_ || (ended < 0 && errno != EINTR)) {
            pid_ = -1;
            return;
        }
        sleep_briefly();
    }
    kill(pid_, SIGKILL);
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

Result<void> PipedProcess::write(std::span<const std::byte> bytes) {
    if (input_ < 0) {
        return fail(name_ + " has no input open");
    }
    auto last_progress = Clock::now();
    while (!bytes.empty()) {
        if (stop_requested()) {
            end_child();
            return fail("interrupted");
        }
        const ssize_t written = ::write(input_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(written));
            last_progress = Clock::now();
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno == EAGAIN) {
            if (Clock::now() - last_progress >= limits_.input_stall) {
                end_child();
                return fail(name_ + " stopped reading its input for " +
                            seconds_text(limits_.input_stall) + ", so it was ended");
            }
            pollfd writable{input_, POLLOUT, 0};
            poll(&writable, 1, POLL_INTERVAL_MS);
            continue;
        }
        if (written < 0 && errno == EPIPE) {
            return fail(name_ + " stopped reading its input");
        }
        return fail("could not write to " + name_ + ": " + std::strerror(errno));
    }
    return {};
}

Result<void> PipedProcess::finish() {
    close_input();
    if (pid_ < 0) {
        return fail(name_ + " has already ended");
    }
    const auto deadline = Clock::now() + limits_.exit_wait;
    int status = 0;
    while (true) {
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            break;
        }
        if (ended < 0 && errno != EINTR) {
            const int code = errno;
            pid_ = -1;
            return fail("could not wait for " + name_ + ": " + std::strerror(code));
        }
        if (stop_requested()) {
            end_child();
            return fail("interrupted");
        }
        if (Clock::now() >= deadline) {
            end_child();
            return fail(name_ + " did not exit within " + seconds_text(limits_.exit_wait) +
                        " of the end of its input, so it was ended");
        }
        sleep_briefly();
    }
    pid_ = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return {};
    }
    if (WIFEXITED(status)) {
        return fail(name_ + " failed with exit status " + std::to_string(WEXITSTATUS(status)));
    }
    return fail(name_ + " was ended by signal " + std::to_string(WTERMSIG(status)));
}

#endif

}  // namespace quillmere::tools
