/*
 * Runs a child that logs from several threads, kills it and checks what reached the pipe. The
 * child writes its report, its threads' records and a last record, in this order; the test waits
 * for the last one, sends SIGKILL and then compares the text with records it formats itself from
 * the constants both share.
 */
#include <csignal>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/error.hpp"
#include "common/log.hpp"
#include "process_runner.hpp"
#include "stderr_record_child.hpp"

namespace quillmere {
namespace {

namespace child = test::stderr_child;
using namespace std::chrono_literals;

// The width is the target's own length, so there is no padding; this matches the child because its
// records share one target.
std::string plain_record(std::string_view message) {
    return log::format_record(log::Level::info, child::TARGET, message, child::TARGET.size(),
                              false);
}

TEST(StandardError, EveryRecordIsInThePipeWholeWhenTheProcessIsKilled) {
    // The child's standard error is a pipe and fully buffered, and the child is killed, so only
    // what was sent on at once arrives; its threads log side by side, so a record written in
    // pieces would be cut by another's.
    Result<test::ChildProcess> process = test::ChildProcess::spawn({STDERR_RECORD_CHILD_PATH});
    ASSERT_TRUE(process) << process.error().message();
    const std::string last = plain_record(child::LAST_MESSAGE);
    // Kept for later: the child is killed whether or not the record came, and the check below can
    // print the whole text.
    const bool last_arrived = process->wait_for_text(test::OutputStream::error, last, 30s);
    process->send_signal(SIGKILL);
    const std::optional<test::ProcessEnd> end = process->wait(30s);
    ASSERT_TRUE(end.has_value()) << "the child outlived SIGKILL";
    EXPECT_EQ(end->signal, SIGKILL) << test::describe(*end);

    const std::string& text = process->text(test::OutputStream::error);
    ASSERT_TRUE(last_arrived) << "the last record never arrived; standard error held:\n" << text;
    const std::string report = format_startup_report(
        Error(std::string(child::REPORT_MESSAGE), {std::string(child::REPORT_CAUSE)}));
    ASSERT_TRUE(text.starts_with(report)) << text;

    std::set<std::string> expected;
    for (int thread = 0; thread < child::THREADS; ++thread) {
        for (int record = 0; record < child::RECORDS_PER_THREAD; ++record) {
            expected.insert(plain_record(child::record_message(thread, record)));
        }
    }
    // 4 threads of 200 records and the last one make 801 different lines.
    expected.insert(last);
    std::set<std::string> seen;
    std::string_view rest = std::string_view(text).substr(report.size());
    while (!rest.empty()) {
        const std::size_t line_end = rest.find('\n');
        // Stopping here also ends the loop: npos + 1 is 0, so nothing would be removed from rest
        // and it would go on for ever.
        ASSERT_NE(line_end, std::string_view::npos) << "a record without its line end: " << rest;
        const std::string line(rest.substr(0, line_end + 1));
        rest.remove_prefix(line_end + 1);
        EXPECT_TRUE(expected.contains(line)) << "not a whole record: " << line;
        EXPECT_TRUE(seen.insert(line).second) << "written twice: " << line;
    }
    // With unexpected and repeated lines reported above, equal counts mean no record is missing.
    // The order is not checked, as the threads interleave.
    EXPECT_EQ(seen.size(), expected.size());
}

}  // namespace
}  // namespace quillmere
