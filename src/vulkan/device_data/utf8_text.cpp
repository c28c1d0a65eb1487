#include "vulkan/device_data/utf8_text.hpp"

#include <cstddef>
#include <cstdint>

namespace quillmere::vulkan {
namespace {

constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// What a lead byte promises: how many bytes the sequence has and the range its second byte must
// fall in (the later bytes are always 0x80..0xBF). A length of 0 marks a byte no sequence starts
// with.
struct LeadByte {
    std::size_t length = 0;
    std::uint8_t second_min = 0x80;
    std::uint8_t second_max = 0xBF;
};

// The ranges exclude overlong forms, surrogates and code points above U+10FFFF.
constexpr LeadByte classify(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, 0x80, 0xBF};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF)
        return {3, 0x80, 0xBF};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4, 0x80, 0xBF};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    return {};
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t position = 0;
    while (position < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[position]);
        if (lead < 0x80) {
            text += static_cast<char>(lead);
            ++position;
            continue;
        }
        const LeadByte expected = classify(lead);
        // Count the bytes that still fit a valid sequence; stop at the first that does not.
        std::size_t valid = expected.length == 0 ? 0 : 1;
        while (valid > 0 && valid < expected.length && position + valid < bytes.size()) {
            const auto next = static_cast<std::uint8_t>(bytes[position + valid]);
            const std::uint8_t low = valid == 1 ? expected.second_min : std::uint8_t{0x80};
            const std::uint8_t high = valid == 1 ? expected.second_max : std::uint8_t{0xBF};
            if (next < low || next > high) {
                break;
            }
            ++valid;
        }
        if (valid > 0 && valid == expected.length) {
            text.append(bytes.substr(position, valid));
            position += valid;
        } else {
            text += REPLACEMENT_CHARACTER;
            position += valid == 0 ? 1 : valid;
        }
    }
    return text;
}

}  // namespace quillmere::vulkan
