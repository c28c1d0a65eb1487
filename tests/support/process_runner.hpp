#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

// Runs another program for end-to-end tests: with a changed environment, its standard output and
// standard error captured, signals sent to it, and every wait bounded so a hung child fails the
// test instead of hanging it.
namespace quillmere::test {

// A variable to set (or, without a value, to remove) in the child's copy of this environment.
struct EnvironmentChange {
    std::string name;
    std::optional<std::string> value;
};

// How a child ended: its exit status, or the signal that killed it.
struct ProcessEnd {
    std::optional<int> exit_status;
    std::optional<int> signal;

    friend bool operator==(const ProcessEnd&, const ProcessEnd&) = default;
};

// "exit status 1", "killed by signal 15": for assertion messages.
[[nodiscard]] std::string describe(const ProcessEnd& end);

enum class OutputStream { output, error };

class ChildProcess {
  public:
    // Starts `arguments[0]`, looked up on PATH when it has no slash, with standard input from
    // /dev/null. The descriptors among 0, 1 and 2 listed in `closed_descriptors` are closed in
    // the child instead (nothing is captured from a closed one), as a shell's `2>&-` does.
    [[nodiscard]] static Result<ChildProcess> spawn(
        const std::vector<std::string>& arguments,
        const std::vector<EnvironmentChange>& environment = {},
        const std::vector<int>& closed_descriptors = {});

    // A child still running is sent SIGTERM, given a moment, then killed, and always reaped.
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }
    void send_signal(int signal) const;

    // Waits until `text` has appeared on the stream, the child has ended, or `limit` has passed;
    // true if the text appeared.
    [[nodiscard]] bool wait_for_text(OutputStream stream, std::string_view text,
                                     std::chrono::milliseconds limit);

    // Waits for the child to end and collects the rest of its output; nothing if `limit` passed
    // first (the child is left running).
    [[nodiscard]] std::optional<ProcessEnd> wait(std::chrono::milliseconds limit);

    // Everything read from the stream so far.
    [[nodiscard]] const std::string& text(OutputStream stream) const {
        return stream == OutputStream::output ? output_ : error_output_;
    }

  private:
    ChildProcess(pid_t pid, int output_fd, int error_fd)
        : pid_(pid), output_fd_(output_fd), error_fd_(error_fd) {}

    // Reads whatever the pipes hold, waiting up to `timeout` for something to arrive; false if
    // nothing did.
    bool read_available(std::chrono::milliseconds timeout);
    // Reaps the child if it has ended.
    bool poll_end();
    void release();

    pid_t pid_ = -1;
    int output_fd_ = -1;
    int error_fd_ = -1;
    std::optional<ProcessEnd> end_;
    std::string output_;
    std::string error_output_;
};

// An X server of its own for one test, on a display number the server picks free.
struct VirtualDisplay {
    ChildProcess server;
    std::string name;  // ":N", for DISPLAY
};

// Starts Xvfb with one screen of `screen` ("640x360x24").
[[nodiscard]] Result<VirtualDisplay> start_virtual_display(const std::string& screen);

}  // namespace quillmere::test
