#include "common/error.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/standard_error.hpp"

namespace quillmere {

Error Error::context(std::string message) const& {
    std::vector<std::string> causes;
    causes.reserve(causes_.size() + 1);
    causes.push_back(message_);
    causes.insert(causes.end(), causes_.begin(), causes_.end());
    Error wrapped(std::move(message), std::move(causes));
    wrapped.vulkan_result_ = vulkan_result_;
    return wrapped;
}

namespace {

std::string format_with_causes(std::string_view prefix, const Error& error) {
    std::string report(prefix);
    report += error.message();
    report += '\n';
    if (!error.causes().empty()) {
        report += "\nCaused by:\n";
        for (const std::string& cause : error.causes()) {
            report += cause;
            report += '\n';
        }
    }
    return report;
}

}  // namespace

std::string format_startup_report(const Error& error) {
    return format_with_causes("Error: ", error);
}

std::string format_fatal_report(const Error& error) {
    return format_with_causes("Fatal error: ", error);
}

void write_startup_report(const Error& error) {
    platform::write_standard_error(format_startup_report(error));
}

void exit_fatally(const Error& error) {
    platform::write_standard_error(format_fatal_report(error));
    std::fflush(nullptr);  // _Exit skips stdio's own flushing of whatever else is buffered
    std::_Exit(EXIT_FATAL);
}

}  // namespace quillmere
