#include "validation_output.hpp"

#include <sstream>
#include <string_view>

namespace quillmere::test {

// "<VUID>(ERROR / ...): msgNum: N - Validation Error: [ ...", and likewise for warnings,
// performance warnings and information.
std::vector<std::string> validation_messages(const std::string& output) {
    constexpr std::string_view KINDS[] = {
        "Validation Error:", "Validation Warning:", "Validation Performance Warning:",
        "Validation Information:"};
    std::vector<std::string> messages;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        for (const std::string_view kind : KINDS) {
            if (line.find(kind) != std::string::npos) {
                messages.push_back(line);
                break;
            }
        }
    }
    return messages;
}

}  // namespace quillmere::test
