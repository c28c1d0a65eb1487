#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

// The tools' command lines: each tool lists its options in a table, and one parser reads the
// arguments against it.
namespace quillmere::tools {

// How often an option may be given.
enum class OptionUse {
    once,        // at most once
    repeatable,  // any number of times
    required,    // exactly once
};

// What the parser needs to know of an option, whatever it sets.
struct OptionShape {
    std::string_view name;         // "--size"
    std::string_view placeholder;  // the value's name, "WxH"; empty for a flag, which takes none
    std::string_view help;         // the option's line in the help text
    OptionUse use = OptionUse::once;
};

// How a tool's command line is spelled where the tools differ.
struct OptionSyntax {
    bool value_after_equals = false;  // "--fps=30" as well as "--fps 30"
    std::string_view unknown_word;    // what a word matching no option is called in the complaint
    bool missing_value_names_placeholder = false;  // "--fps needs a value (N)"
};

// The names of the options given; they point into the table, which outlives the parse.
using GivenOptions = std::set<std::string_view>;

// Reads `arguments` against `shapes`, handing each option's value ("" for a flag) to `apply` with
// the option's index. Fails on a word matching no option, an option other than a repeatable one
// given twice, a flag given a value, a value missing, a value `apply` refuses (its reason after
// the option's name) and, once all are read, a required option missing.
[[nodiscard]] Result<GivenOptions> read_options(
    std::span<const OptionShape> shapes, const OptionSyntax& syntax,
    std::span<const std::string_view> arguments,
    const std::function<Result<void>(std::size_t, std::string_view)>& apply);

// One line per option, "  --name PLACEHOLDER" and the help at column 24 (or two spaces after a
// longer left side).
[[nodiscard]] std::string option_help_lines(std::span<const OptionShape> shapes);

// An option of a tool whose parsed command line is `Options`: its shape, and what it sets.
template <typename Options>
struct OptionEntry {
    std::string_view name;
    std::string_view placeholder;
    std::string_view help;
    OptionUse use;
    Result<void> (*apply)(Options&, std::string_view value);

    [[nodiscard]] constexpr OptionShape shape() const { return {name, placeholder, help, use}; }
};

template <typename Options>
[[nodiscard]] std::vector<OptionShape> option_shapes(std::span<const OptionEntry<Options>> table) {
    std::vector<OptionShape> shapes;
    shapes.reserve(table.size());
    for (const OptionEntry<Options>& entry : table) {
        shapes.push_back(entry.shape());
    }
    return shapes;
}

// Reads `arguments` into `options` by `table`; see read_options above.
template <typename Options>
[[nodiscard]] Result<GivenOptions> parse_options(std::span<const OptionEntry<Options>> table,
                                                 const OptionSyntax& syntax,
                                                 std::span<const std::string_view> arguments,
                                                 Options& options) {
    return read_options(option_shapes(table), syntax, arguments,
                        [&](std::size_t index, std::string_view value) {
                            return table[index].apply(options, value);
                        });
}

}  // namespace quillmere::tools
