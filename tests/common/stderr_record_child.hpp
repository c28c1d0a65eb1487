#pragma once

#include <string>
#include <string_view>

// What stderr_record_child writes, for the test that kills it.
namespace quillmere::test::stderr_child {

// Its start-up report comes first, then every thread's records, then the last record; then it
// waits to be killed.
inline constexpr std::string_view REPORT_MESSAGE = "reported before the records";
inline constexpr std::string_view REPORT_CAUSE = "the cause";
inline constexpr std::string_view TARGET = "quillmere::child";
inline constexpr int THREADS = 4;
inline constexpr int RECORDS_PER_THREAD = 200;
inline constexpr std::string_view LAST_MESSAGE = "every record written";

inline std::string record_message(int thread, int record) {
    return "thread " + std::to_string(thread) + " record " + std::to_string(record);
}

}  // namespace quillmere::test::stderr_child
