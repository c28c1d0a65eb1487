// Where a Windows program's standard error leads, decided from the handle it was started with, and
// the text of the box a report is shown in when it leads nowhere.
#include "platform/standard_error_destination.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/report_box.hpp"
#include "platform/windows_headers.hpp"

namespace quillmere::platform {
namespace {

using Destination = StandardErrorDestination;

HANDLE open_for_writing(const wchar_t* name, DWORD disposition) {
    return CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(StandardErrorDestination, NoHandleOrAClosedOneLeadsNowhereAndAnyOpenOneSomewhere) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "quillmere-standard-error.txt";
    const HANDLE redirected_file = open_for_writing(file.c_str(), CREATE_ALWAYS);
    ASSERT_NE(redirected_file, INVALID_HANDLE_VALUE);
    // A redirect to the null device is one the user chose.
    const HANDLE null_device = open_for_writing(L"NUL", OPEN_EXISTING);
    ASSERT_NE(null_device, INVALID_HANDLE_VALUE);
    HANDLE pipe_read = nullptr;
    HANDLE pipe_write = nullptr;
    ASSERT_NE(CreatePipe(&pipe_read, &pipe_write, nullptr, 0), 0);
    // The value a parent that closed it would have left behind.
    const HANDLE closed = open_for_writing(file.c_str(), OPEN_EXISTING);
    ASSERT_NE(closed, INVALID_HANDLE_VALUE);
    ASSERT_NE(CloseHandle(closed), 0);

    const struct {
        const char* what;
        HANDLE handle;
        Destination expected;
    } cases[] = {
        {"no handle (started from Explorer)", nullptr, Destination::nowhere},
        {"an invalid handle", INVALID_HANDLE_VALUE, Destination::nowhere},
        {"a handle closed before the start", closed, Destination::nowhere},
        {"a file", redirected_file, Destination::somewhere},
        {"the null device", null_device, Destination::somewhere},
        {"a pipe", pipe_write, Destination::somewhere},
    };
    for (const auto& [what, handle, expected] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(destination_of_handle(handle), expected);
    }

    // What the process itself holds is what is noted, and kept.
    const HANDLE standard_error = GetStdHandle(STD_ERROR_HANDLE);
    ASSERT_NE(SetStdHandle(STD_ERROR_HANDLE, nullptr), 0);
    note_standard_error_destination();
    ASSERT_NE(SetStdHandle(STD_ERROR_HANDLE, pipe_write), 0);
    EXPECT_EQ(standard_error_destination(), Destination::nowhere);
    note_standard_error_destination();
    EXPECT_EQ(standard_error_destination(), Destination::somewhere);
    SetStdHandle(STD_ERROR_HANDLE, standard_error);

    CloseHandle(pipe_read);
    CloseHandle(pipe_write);
    CloseHandle(null_device);
    CloseHandle(redirected_file);
    std::filesystem::remove(file);
}

TEST(ReportBox, ShowsTheReportInUtf16WithoutItsLastLineBreak) {
    const struct {
        const char* what;
        std::string_view report;
        std::wstring_view shown;
    } cases[] = {
        {"one line", "Error: no audio output\n", L"Error: no audio output"},
        {"causes", "Fatal error: a\n\nCaused by:\nb\nc\n", L"Fatal error: a\n\nCaused by:\nb\nc"},
        {"beyond ASCII", "Error: \xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5\n",
         L"Error: \u00e9\u20ac\U0001f3b5"},
        {"bytes that are not UTF-8", "Error: \xff.\n", L"Error: \ufffd."},
        {"nothing", "", L""},
    };
    for (const auto& [what, report, shown] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(report_box_text(report), shown);
    }
}

}  // namespace
}  // namespace quillmere::platform
