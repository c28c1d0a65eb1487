#include "vulkan/device_data/utf8_text.hpp"

#include <gtest/gtest.h>

namespace quillmere::vulkan {
namespace {

#define R "\xEF\xBF\xBD"

TEST(LossyUtf8, ReplacesEachMaximalInvalidPrefixOnce) {
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\x80z", "a" R "z"},          // stray continuation byte
        {"\xFF\xFE", R R},              // bytes no sequence starts with
        {"\xC0\xAF", R R},              // overlong form of '/'
        {"\xE2\x82", R},                // cut off at the end
        {"\xE2\x82z", R "z"},           // cut off by the next character
        {"\xF0\x9F\x98", R},            // four-byte sequence missing its last
        {"\xED\xA0\x80", R R R},        // a surrogate
        {"\xF4\x90\x80\x80", R R R R},  // above U+10FFFF
        {"\xE0\x9F\x80", R R R},        // overlong three-byte form
        {"GPU \xC3", "GPU " R},         // a name cut in the middle of a letter
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(lossy_utf8(bytes), text) << "bytes: " << bytes;
    }
}

#undef R

}  // namespace
}  // namespace quillmere::vulkan
