#include "temporary_names.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <random>
#include <regex>
#include <system_error>

#if !defined(_WIN32)
#include <signal.h>
#include <unistd.h>
#endif

namespace quillmere::tools {
namespace {

int own_process_id() {
#if defined(_WIN32)
    return 0;
#else
    return static_cast<int>(::getpid());
#endif
}

// Whether the process `pid` is gone; one that merely belongs to another user is still there.
bool process_gone(int pid) {
#if defined(_WIN32)
    static_cast<void>(pid);
    return false;
#else
    return pid > 0 && pid != own_process_id() && ::kill(pid, 0) != 0 && errno == ESRCH;
#endif
}

}  // namespace

std::string temporary_file_name(const std::string& stem, const std::string& token, unsigned n,
                                const std::string& extension) {
    return "." + stem + ".partial-" + std::to_string(own_process_id()) + "-" + token + "-" +
           std::to_string(n) + extension;
}

std::string random_token() {
    std::random_device random;
    char token[16];
    std::snprintf(token, sizeof token, "%08x", static_cast<unsigned>(random()));
    return token;
}

std::size_t remove_stale_temporaries(const std::filesystem::path& directory) {
    static const std::regex NAME(R"(\..+\.partial-([0-9]{1,10})-[0-9a-f]{8}-[0-9]+(\.[^.]*)?)");
    std::error_code error;
    std::filesystem::directory_iterator entries(directory.empty() ? "." : directory, error);
    if (error) {
        return 0;
    }
    std::size_t removed = 0;
    for (const auto& entry : entries) {
        std::error_code status_error;
        if (!entry.is_regular_file(status_error) || entry.is_symlink(status_error)) {
            continue;
        }
        const std::string name = entry.path().filename().string();
        std::smatch match;
        if (!std::regex_match(name, match, NAME)) {
            continue;
        }
        const std::string digits = match[1].str();
        long long pid = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        if (pid > 0 && pid <= 0x7fffffff && process_gone(static_cast<int>(pid)) &&
            std::filesystem::remove(entry.path(), status_error)) {
            ++removed;
        }
    }
    return removed;
}

}  // namespace quillmere::tools
