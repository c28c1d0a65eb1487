#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace quillmere::tools {

// A child program started from an argument vector (no shell; the program looked up on PATH when
// it has no slash) whose standard input is a pipe from this process; its standard output and
// error are this process's. Writing to a child that has gone fails instead of raising SIGPIPE
// only if SIGPIPE is ignored, which the capture's entry does.
class PipedProcess {
  public:
    [[nodiscard]] static Result<PipedProcess> start(const std::vector<std::string>& arguments);

    // A child still running is stopped (SIGTERM) and waited for.
    ~PipedProcess();
    PipedProcess(PipedProcess&& other) noexcept;
    PipedProcess& operator=(PipedProcess&& other) = delete;
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;

    // Writes all of `bytes` to the child's standard input.
    [[nodiscard]] Result<void> write(std::span<const std::byte> bytes);

    // Closes the child's standard input and waits for it to end; an error unless it exited 0.
    [[nodiscard]] Result<void> finish();

  private:
    PipedProcess(std::string name, int pid, int input)
        : name_(std::move(name)), pid_(pid), input_(input) {}
    void close_input();

    std::string name_;
    int pid_ = -1;
    int input_ = -1;
};

}  // namespace quillmere::tools
