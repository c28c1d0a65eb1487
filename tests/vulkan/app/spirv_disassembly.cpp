#include "spirv_disassembly.hpp"

#include <array>
#include <cstdio>
#include <sstream>

#include <sys/wait.h>

namespace quillmere::test {
namespace {

std::vector<std::string> split_words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream stream{std::string(line)};
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

std::string id_of(const std::string& word) {
    return word.starts_with('%') ? word.substr(1) : word;
}

std::string join_from(const std::vector<std::string>& words, std::size_t first) {
    std::string joined;
    for (std::size_t i = first; i < words.size(); ++i) {
        joined += (joined.empty() ? "" : " ") + words[i];
    }
    return joined;
}

}  // namespace

std::optional<std::string> Disassembly::decoration(std::string_view id,
                                                   std::string_view name) const {
    const auto found = decorations.find(std::string(id));
    if (found == decorations.end())
        return std::nullopt;
    const auto entry = found->second.find(std::string(name));
    if (entry == found->second.end())
        return std::nullopt;
    return entry->second;
}

std::optional<std::string> Disassembly::member_decoration(std::string_view id, int member,
                                                          std::string_view name) const {
    const auto found = member_decorations.find(std::string(id));
    if (found == member_decorations.end())
        return std::nullopt;
    const auto of_member = found->second.find(member);
    if (of_member == found->second.end())
        return std::nullopt;
    const auto entry = of_member->second.find(std::string(name));
    if (entry == of_member->second.end())
        return std::nullopt;
    return entry->second;
}

Disassembly parse_disassembly(std::string_view text) {
    Disassembly parsed;
    std::map<std::string, std::string> pointee;  // pointer type id -> pointee id
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("; Version: ")) {
            parsed.version = line.substr(11);
            continue;
        }
        const auto words = split_words(line);
        if (words.empty() || words[0].starts_with(';'))
            continue;

        if (words[0] == "OpEntryPoint") {
            parsed.entry_point.assign(words.begin() + 1, words.end());
        } else if (words[0] == "OpExecutionMode" && words.size() >= 3) {
            parsed.execution_modes.push_back(words[2]);
        } else if (words[0] == "OpDecorate" && words.size() >= 3) {
            parsed.decorations[id_of(words[1])][words[2]] = join_from(words, 3);
        } else if (words[0] == "OpMemberDecorate" && words.size() >= 4) {
            parsed.member_decorations[id_of(words[1])][std::stoi(words[2])][words[3]] =
                join_from(words, 4);
        } else if (words.size() >= 3 && words[1] == "=") {
            const std::string id = id_of(words[0]);
            const std::string& op = words[2];
            auto type_of = [&](std::size_t i) { return parsed.types[id_of(words.at(i))]; };
            if (op == "OpTypeFloat") {
                parsed.types[id] = "float";
            } else if (op == "OpTypeInt") {
                parsed.types[id] = words.at(4) == "1" ? "int" : "uint";
            } else if (op == "OpTypeVector") {
                parsed.types[id] = (type_of(3) == "float" ? "vec" : "?vec") + words.at(4);
            } else if (op == "OpTypeMatrix") {
                parsed.types[id] = "mat" + words.at(4);
            } else if (op == "OpTypeStruct") {
                parsed.types[id] = "struct " + id;
            } else if (op == "OpTypeRuntimeArray") {
                parsed.types[id] = type_of(3) + "[]";
            } else if (op == "OpTypePointer") {
                pointee[id] = id_of(words.at(4));
            } else if (op == "OpVariable") {
                const std::string target = pointee[id_of(words.at(3))];
                parsed.variables[id] = {words.at(4), parsed.types[target], target};
            }
        }
    }
    return parsed;
}

CommandResult run_command(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    for (std::size_t read = 0; (read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        result.output.append(buffer.data(), read);
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace quillmere::test
