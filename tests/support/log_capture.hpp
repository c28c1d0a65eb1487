#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/log.hpp"

namespace quillmere::test {

// Collects the plain log records written while it lives (standard error, uncoloured, target
// padding reset), with the filter given.
class LogCapture {
  public:
    explicit LogCapture(std::string_view filter = "trace") {
        log::set_filter(filter);
        log::set_colored(false);
        log::reset_padding();
        ::testing::internal::CaptureStderr();
    }
    ~LogCapture() {
        if (!finished_) {
            static_cast<void>(::testing::internal::GetCapturedStderr());
        }
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything written so far; the capture ends.
    [[nodiscard]] std::string finish() {
        finished_ = true;
        return ::testing::internal::GetCapturedStderr();
    }

  private:
    bool finished_ = false;
};

// The record the logger writes for a message of the graphics context at `level`.
[[nodiscard]] inline std::string device_data_record(log::Level level, std::string_view message) {
    constexpr std::string_view target = "quillmere::vulkan::device_data";
    return log::format_record(level, target, message, target.size(), false);
}

}  // namespace quillmere::test
