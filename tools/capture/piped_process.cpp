#include "piped_process.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace quillmere::tools {

#if defined(_WIN32)

Result<PipedProcess> PipedProcess::start(const std::vector<std::string>& arguments) {
    return fail("starting " + (arguments.empty() ? std::string("a program") : arguments[0]) +
                " is not supported on Windows yet");
}
PipedProcess::~PipedProcess() = default;
PipedProcess::PipedProcess(PipedProcess&& other) noexcept
    : name_(std::move(other.name_)),
      pid_(std::exchange(other.pid_, -1)),
      input_(std::exchange(other.input_, -1)) {}
Result<void> PipedProcess::write(std::span<const std::byte>) {
    return fail("no process");
}
Result<void> PipedProcess::finish() {
    return fail("no process");
}
void PipedProcess::close_input() {}

#else

Result<PipedProcess> PipedProcess::start(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return fail("no program to start");
    }
    // Close-on-exec, so that no other child holds the pipe open; dup2 clears it on the copy
    // that becomes the child's standard input.
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        return fail(std::string("could not make a pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);

    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        posix_spawnp(&pid, arguments[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[0]);
    if (spawned != 0) {
        close(pipe_ends[1]);
        return fail("could not start " + arguments[0] + ": " + std::strerror(spawned));
    }
    return PipedProcess(arguments[0], pid, pipe_ends[1]);
}

PipedProcess::~PipedProcess() {
    if (pid_ < 0) {
        return;
    }
    close_input();
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

PipedProcess::PipedProcess(PipedProcess&& other) noexcept
    : name_(std::move(other.name_)),
      pid_(std::exchange(other.pid_, -1)),
      input_(std::exchange(other.input_, -1)) {}

void PipedProcess::close_input() {
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
}

Result<void> PipedProcess::write(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(input_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EPIPE) {
                return fail(name_ + " stopped reading its input");
            }
            return fail("could not write to " + name_ + ": " + std::strerror(errno));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

Result<void> PipedProcess::finish() {
    close_input();
    int status = 0;
    pid_t ended = -1;
    while ((ended = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (ended < 0) {
        return fail("could not wait for " + name_ + ": " + std::strerror(errno));
    }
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
