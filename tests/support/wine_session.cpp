#include "wine_session.hpp"

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "process_runner.hpp"

namespace quillmere::test {

void end_wine_session(const std::string& prefix) {
    auto ended = ChildProcess::spawn({"wineserver", "-k"}, {{"WINEPREFIX", prefix}});
    ASSERT_TRUE(ended.has_value()) << ended.error().message();
    ASSERT_TRUE(ended->wait(std::chrono::seconds(30)).has_value())
        << "wineserver -k did not end within 30 s";
}

std::string windows_path(const std::filesystem::path& path) {
    std::string text = "Z:" + path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

}  // namespace quillmere::test
