/*
 * Runs small command lines through parse_options with a table of four made-up options, and checks
 * the settings filled, the options reported as given and the exact error messages. Each table
 * entry pairs an option's help text and use with a function that stores its value in Settings. Two
 * syntaxes differ in whether a value may follow an equals sign and in the wording of errors. The
 * last test lays out help lines from shapes alone, without the table.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "option_table.hpp"

namespace quillmere::tools {
namespace {

// A tool with a required value, an optional one, a repeatable one and a flag.
struct Settings {
    std::string name;
    std::string mode = "plain";
    std::vector<std::string> tags;
    bool loud = false;
};

constexpr std::array<OptionEntry<Settings>, 4> TABLE{{
    {"--name", "WORD", "the name", OptionUse::required,
     [](Settings& s, std::string_view v) -> Result<void> {
         // The entry itself refuses an empty word, and the parser puts the option's name before
         // its message: "--name: expected a word". --tag has no such check, so "--tag=" stores an
         // empty tag.
         if (v.empty()) {
             return fail("expected a word");
         }
         s.name = std::string(v);
         return {};
     }},
    {"--mode", "MODE", "the mode", OptionUse::once,
     [](Settings& s, std::string_view v) -> Result<void> {
         s.mode = std::string(v);
         return {};
     }},
    {"--tag", "TAG", "a tag; repeatable", OptionUse::repeatable,
     [](Settings& s, std::string_view v) -> Result<void> {
         s.tags.emplace_back(v);
         return {};
     }},
    {"--loud", "", "louder", OptionUse::once,
     [](Settings& s, std::string_view) -> Result<void> {
         s.loud = true;
         return {};
     }},
}};

constexpr OptionSyntax SPACED{.value_after_equals = false,
                              .unknown_word = "argument",
                              .missing_value_names_placeholder = false};
constexpr OptionSyntax WITH_EQUALS{
    .value_after_equals = true, .unknown_word = "option", .missing_value_names_placeholder = true};

struct Parsed {
    Result<GivenOptions> given;
    Settings settings;
};

// The settings come back also when parsing failed; the caller has to check given before it relies
// on them.
Parsed parse(const OptionSyntax& syntax, std::vector<std::string_view> arguments) {
    Settings settings;
    Result<GivenOptions> given = parse_options<Settings>(TABLE, syntax, arguments, settings);
    return {std::move(given), std::move(settings)};
}

TEST(OptionTable, SetsEveryOptionAndTellsWhichWereGiven) {
    const Parsed spaced =
        parse(SPACED, {"--tag", "a", "--name", "x", "--loud", "--tag", "=b", "--mode", "--tag"});
    ASSERT_TRUE(spaced.given) << spaced.given.error().message();
    EXPECT_EQ(spaced.settings.name, "x");
    EXPECT_EQ(spaced.settings.mode, "--tag");  // a value may look like an option
    EXPECT_EQ(spaced.settings.tags, (std::vector<std::string>{"a", "=b"}));
    EXPECT_TRUE(spaced.settings.loud);
    // Equal although the command line gave --tag first and twice: neither the order of the words
    // nor a repetition shows here.
    EXPECT_EQ(*spaced.given, (GivenOptions{"--name", "--mode", "--tag", "--loud"}));

    const Parsed equals = parse(WITH_EQUALS, {"--name=x=y", "--tag=", "--tag", "c"});
    ASSERT_TRUE(equals.given) << equals.given.error().message();
    // The first equals sign ends the option's name, so the rest, "x=y", is the value.
    EXPECT_EQ(equals.settings.name, "x=y");
    EXPECT_EQ(equals.settings.tags, (std::vector<std::string>{"", "c"}));
    EXPECT_EQ(equals.settings.mode, "plain");
    EXPECT_EQ(*equals.given, (GivenOptions{"--name", "--tag"}));
}

TEST(OptionTable, RefusesBadCommandLinesWithTheReason) {
    struct Case {
        const OptionSyntax* syntax;
        std::vector<std::string_view> arguments;
        std::string_view message;
    };
    // An unknown word is reported ahead of a missing required option: "--name=x" under SPACED
    // leaves --name unset as well, yet the message is about the word.
    const Case cases[] = {
        {&SPACED, {"--name", "x", "--bogus"}, "unknown argument \"--bogus\""},
        {&WITH_EQUALS, {"--name", "x", "--bogus=1"}, "unknown option \"--bogus=1\""},
        // Without equals values, "--name=x" is a word of its own.
        {&SPACED, {"--name=x"}, "unknown argument \"--name=x\""},
        {&SPACED, {"--name", "x", "--mode", "a", "--mode", "b"}, "--mode given twice"},
        {&WITH_EQUALS, {"--name=x", "--loud", "--loud"}, "--loud given twice"},
        {&WITH_EQUALS, {"--name=x", "--loud=yes"}, "--loud takes no value"},
        {&SPACED, {"--name", "x", "--mode"}, "--mode needs a value"},
        {&WITH_EQUALS, {"--name=x", "--mode"}, "--mode needs a value (MODE)"},
        {&SPACED, {"--name", ""}, "--name: expected a word"},
        {&WITH_EQUALS, {"--name="}, "--name: expected a word"},
        {&SPACED, {"--loud"}, "missing --name"},
        {&WITH_EQUALS, {}, "missing --name"},
    };
    for (const Case& c : cases) {
        const Parsed parsed = parse(*c.syntax, c.arguments);
        ASSERT_FALSE(parsed.given) << c.message;
        EXPECT_EQ(parsed.given.error().message(), c.message);
    }
}

TEST(OptionTable, HelpLinesPutEachOptionsTextInOneColumn) {
    const std::array shapes{
        OptionShape{"--loud", "", "louder", OptionUse::once},
        OptionShape{"--name", "WORD", "the name", OptionUse::required},
        OptionShape{"--a-very-long-option", "PLACEHOLDER", "still two spaces after",
                    OptionUse::once},
    };
    // The text starts after 24 characters: "  --name WORD" takes 13 and gets 11 spaces. The third
    // shape already takes 34, so its text follows two spaces later instead of in the column.
    EXPECT_EQ(option_help_lines(shapes),
              "  --loud                louder\n"
              "  --name WORD           the name\n"
              "  --a-very-long-option PLACEHOLDER  still two spaces after\n");
}

}  // namespace
}  // namespace quillmere::tools
