#include "common/error.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/report_box.hpp"
#include "platform/standard_error.hpp"
#include "platform/standard_error_destination.hpp"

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

// The piece's title, as its window has it: the title of the box a report may be shown in.
constexpr std::string_view REPORT_BOX_TITLE = "Tolmar #1";

// A report goes to standard error; where that reaches nobody (a Windows program started from
// Explorer), it is shown in a box too, and the caller goes on once the viewer has closed it.
void write_report(const std::string& report) {
    platform::write_standard_error(report);
    if (platform::standard_error_destination() == platform::StandardErrorDestination::nowhere) {
        platform::show_report_box(REPORT_BOX_TITLE, report);
    }
}

}  // namespace

std::string format_startup_report(const Error& error) {
    return format_with_causes("Error: ", error);
}

std::string format_fatal_report(const Error& error) {
    return format_with_causes("Fatal error: ", error);
}

void write_startup_report(const Error& error) {
    write_report(format_startup_report(error));
}

void exit_fatally(const Error& error) {
    write_report(format_fatal_report(error));
    std::fflush(nullptr);  // _Exit skips stdio's own flushing of whatever else is buffered
    std::_Exit(EXIT_FATAL);
}

}  // namespace quillmere
