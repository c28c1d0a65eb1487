#include "wine_session.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "process_runner.hpp"

namespace quillmere::test {

void end_wine_session() {
    auto ended = ChildProcess::spawn({"wineserver", "-k"}, {{"WINEPREFIX", QUILLMERE_WINEPREFIX}});
    ASSERT_TRUE(ended.has_value()) << ended.error().message();
    ASSERT_TRUE(ended->wait(std::chrono::seconds(30)).has_value())
        << "wineserver -k did not end within 30 s";
}

}  // namespace quillmere::test
