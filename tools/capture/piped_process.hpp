#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace quillmere::tools {

// How long a child may keep this process waiting, and what else ends the wait.
struct ProcessLimits {
    // Set by a signal handler: every wait ends within a fraction of a second, the child is
    // ended, and the call fails with "interrupted".
    const std::atomic<bool>* stop = nullptr;
    // The child takes no byte of its input for this long: it is ended.
    std::chrono::milliseconds input_stall{std::chrono::seconds(60)};
    // The child has not exited this long after its input was closed: it is ended.
    std::chrono::milliseconds exit_wait{std::chrono::seconds(60)};
};

// A child program started from an argument vector (no shell; the program looked up on PATH when
// it has no slash) whose standard input is a pipe from this process; its standard output and
// error are this process's. The child is killed when this process dies, however it dies, so it
// never outlives the capture. Writing to a child that has gone fails instead of raising SIGPIPE
// only if SIGPIPE is ignored, which the capture's entry does.
class PipedProcess {
  public:
    [[nodiscard]] static Result<PipedProcess> start(const std::vector<std::string>& arguments,
                                                    ProcessLimits limits = {});

    // A child still running is stopped (SIGTERM, then SIGKILL) and reaped.
    ~PipedProcess();
    PipedProcess(PipedProcess&& other) noexcept;
    PipedProcess& operator=(PipedProcess&& other) = delete;
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;

    // Writes all of `bytes` to the child's standard input. A child that stalls past the limit,
    // or a stop request, ends the child and fails; so does a child that has gone, which is left
    // to finish() to reap and explain.
    [[nodiscard]] Result<void> write(std::span<const std::byte> bytes);

    // Closes the child's standard input and waits for it to end; an error unless it exited 0.
    [[nodiscard]] Result<void> finish();

    // Whether there is a child still to reap (finish() has something to say about it).
    [[nodiscard]] bool running() const { return pid_ >= 0; }

  private:
    PipedProcess(std::string name, int pid, int input, ProcessLimits limits)
        : name_(std::move(name)), pid_(pid), input_(input), limits_(limits) {}
    void close_input();
    [[nodiscard]] bool stop_requested() const;
    // SIGTERM, a moment to go, then SIGKILL; always reaped.
    void end_child();

    std::string name_;
    int pid_ = -1;
    int input_ = -1;
    ProcessLimits limits_;
};

}  // namespace quillmere::tools
