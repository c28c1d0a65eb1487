/*
 * Closes chosen standard descriptors, calls ensure_standard_streams_open and checks what fills the
 * gaps. Device and inode numbers identify the null device, and standard output is compared with a
 * snapshot taken at the start. Each round first duplicates input and error to high descriptors and
 * puts them back at the end, so one round does not disturb the next.
 */
#include "platform/standard_streams.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere::platform {
namespace {

bool is_open(int fd) {
    // F_GETFD only reads descriptor flags, so it changes nothing and fails just when the number is
    // not an open descriptor.
    return fcntl(fd, F_GETFD) != -1;
}

// Two descriptors refer to the same file when both device and inode agree; a descriptor that
// cannot be examined counts as different.
bool same_file(int fd, const struct stat& expected) {
    struct stat actual {};
    return fstat(fd, &actual) == 0 && actual.st_dev == expected.st_dev &&
           actual.st_ino == expected.st_ino;
}

// Standard output stays as it is throughout: the test runner reports through it.
TEST(StandardStreams, ClosedOnesAreOpenedOnTheNullDeviceAndOpenOnesLeftAlone) {
    struct stat null_device {};
    ASSERT_EQ(stat("/dev/null", &null_device), 0);
    struct stat output_before {};
    ASSERT_EQ(fstat(STDOUT_FILENO, &output_before), 0);

    const std::vector<int> cases[] = {
        {STDERR_FILENO}, {STDIN_FILENO}, {STDIN_FILENO, STDERR_FILENO}};
    for (const std::vector<int>& closed : cases) {
        SCOPED_TRACE(std::to_string(closed.size()) + " closed, the first " +
                     std::to_string(closed.front()));
        // The copies start at 10, so they cannot fill the gaps in 0 to 2 that the test is about to
        // make.
        const int saved_input = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 10);
        const int saved_error = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 10);
        ASSERT_GE(saved_input, 0);
        ASSERT_GE(saved_error, 0);
        for (const int fd : closed) {
            close(fd);
        }

        ensure_standard_streams_open();
        // The next file opened must not land on a standard descriptor.
        const int next = open("/dev/null", O_RDONLY | O_CLOEXEC);

        // From here to the restore the checks are EXPECT, not ASSERT: returning early would leave
        // the process without its own input or error stream.
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            EXPECT_TRUE(is_open(fd)) << fd;
        }
        for (const int fd : closed) {
            EXPECT_TRUE(same_file(fd, null_device)) << fd;
            // Input is read from, output and error written to.
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, fd == STDIN_FILENO ? O_RDONLY : O_WRONLY)
                << fd;
        }
        EXPECT_TRUE(same_file(STDOUT_FILENO, output_before));
        // open returns the lowest free number, so with descriptor 0 still closed it would return 0
        // here.
        EXPECT_GT(next, STDERR_FILENO);

        close(next);
        // dup2 replaces the null device with the saved stream in one step, and the copies are then
        // closed so that descriptors do not pile up over the rounds.
        dup2(saved_input, STDIN_FILENO);
        dup2(saved_error, STDERR_FILENO);
        close(saved_input);
        close(saved_error);
    }
}

}  // namespace
}  // namespace quillmere::platform
