/*
 * Reads a command line against a table of option shapes and lays out the help text from the same
 * table. read_options walks the arguments once, finding each option's shape, settling its value
 * and calling `apply` at once, so options before a faulty one have already been applied when it
 * fails. Required options are checked only after the walk.
 */
#include "option_table.hpp"

#include <algorithm>

namespace quillmere::tools {

Result<GivenOptions> read_options(
    std::span<const OptionShape> shapes, const OptionSyntax& syntax,
    std::span<const std::string_view> arguments,
    const std::function<Result<void>(std::size_t, std::string_view)>& apply) {
    GivenOptions given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const std::size_t equals =
            syntax.value_after_equals ? argument.find('=') : std::string_view::npos;
        // Without an equals sign the position is npos and substr keeps the whole argument;
        // "--fps=30" gives "--fps".
        const std::string_view name = argument.substr(0, equals);
        const auto shape = std::ranges::find(shapes, name, &OptionShape::name);
        if (shape == shapes.end()) {
            return fail("unknown " + std::string(syntax.unknown_word) + " \"" +
                        std::string(argument) + "\"");
        }
        if (shape->use != OptionUse::repeatable && given.contains(shape->name)) {
            return fail(std::string(shape->name) + " given twice");
        }
        std::string_view value;
        if (shape->placeholder.empty()) {
            if (equals != std::string_view::npos) {
                return fail(std::string(shape->name) + " takes no value");
            }
        } else if (equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like, so "--fps --size" makes "--size"
            // the value. The increment keeps it from being read as an option itself.
            value = arguments[++i];
        } else {
            return fail(std::string(shape->name) + " needs a value" +
                        (syntax.missing_value_names_placeholder
                             ? " (" + std::string(shape->placeholder) + ")"
                             : std::string()));
        }
        // Stores the table's view of the name, not the argument's, so the set depends only on the
        // table's text.
        given.insert(shape->name);
        // The position in `shapes` is what ties the option back to the caller's own table.
        const auto index = static_cast<std::size_t>(shape - shapes.begin());
        if (Result<void> applied = apply(index, value); !applied) {
            return fail(std::string(shape->name) + ": " + applied.error().message());
        }
    }
    for (const OptionShape& shape : shapes) {
        if (shape.use == OptionUse::required && !given.contains(shape.name)) {
            return fail("missing " + std::string(shape.name));
        }
    }
    return given;
}

std::string option_help_lines(std::span<const OptionShape> shapes) {
    constexpr std::size_t HELP_COLUMN = 24;
    std::string text;
    for (const OptionShape& shape : shapes) {
        std::string left = "  " + std::string(shape.name);
        if (!shape.placeholder.empty()) {
            left += " " + std::string(shape.placeholder);
        }
        // "  --size WxH" is 12 characters and is padded to 24; a left side of 30 grows to 32,
        // keeping two spaces before the help.
        left.resize(std::max(left.size() + 2, HELP_COLUMN), ' ');
        text += left + std::string(shape.help) + "\n";
    }
    return text;
}

}  // namespace quillmere::tools
