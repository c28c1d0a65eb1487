// Writes a start-up report and the records of several threads to standard error, then hangs until
// it is killed. Standard error is fully buffered first, as msvcrt buffers it when it is redirected,
// so that what the program leaves behind is the same on every system.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/error.hpp"
#include "common/log.hpp"
#include "stderr_record_child.hpp"

namespace child = quillmere::test::stderr_child;

int main() {
    static char buffer[1 << 16];
    std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
    quillmere::log::set_filter("info");

    quillmere::write_startup_report(
        quillmere::Error(std::string(child::REPORT_MESSAGE), {std::string(child::REPORT_CAUSE)}));
    std::vector<std::thread> threads;
    for (int thread = 0; thread < child::THREADS; ++thread) {
        threads.emplace_back([thread] {
            for (int record = 0; record < child::RECORDS_PER_THREAD; ++record) {
                quillmere::log::info(child::TARGET, child::record_message(thread, record));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    quillmere::log::info(child::TARGET, child::LAST_MESSAGE);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}
