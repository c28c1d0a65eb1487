#pragma once

#include <string>

namespace quillmere::shell {

// The piece's report writer (set_report_writer): the report goes to standard error and, where
// that reaches nobody (a Windows program started from Explorer), is shown in a box titled as the
// piece too; it returns once the viewer has closed the box.
void write_report_where_seen(const std::string& report);

}  // namespace quillmere::shell
