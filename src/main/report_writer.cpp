#include "main/report_writer.hpp"

#include <string_view>

#include "common/standard_error.hpp"
#include "platform/report_box.hpp"
#include "platform/standard_error_destination.hpp"

namespace quillmere::shell {
namespace {

// The piece's title, as its window has it.
constexpr std::string_view REPORT_BOX_TITLE = "Tolmar #1";

}  // namespace

void write_report_where_seen(const std::string& report) {
    write_standard_error(report);
    if (platform::standard_error_destination() == platform::StandardErrorDestination::nowhere) {
        platform::show_report_box(REPORT_BOX_TITLE, report);
    }
}

}  // namespace quillmere::shell
