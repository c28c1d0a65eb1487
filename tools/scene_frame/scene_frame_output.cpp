/*
 * Turns a finished frame into either its byte form or a one-line summary. Both copy a record's
 * memory into a plain array of floats first. The byte form then passes every 32-bit value through
 * append_u32, which alone decides the byte order, while the summary prints the floats as decimal
 * text.
 */
#include "scene_frame_output.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace quillmere::tools {
namespace {

constexpr std::size_t UBO_FLOATS = sizeof(scene::UniformBufferObject) / sizeof(float);
constexpr std::size_t RECORD_FLOATS = sizeof(scene::ModelData) / sizeof(float);

void append_u32(std::vector<unsigned char>& bytes, std::uint32_t value) {
    // Lowest byte first: 0x01020304 is appended as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<unsigned char>((value >> shift) & 0xffu));
    }
}

// The records are packed floats (their layout asserts say so), written float by float so that the
// bytes are little-endian whatever the host.
template <typename Record>
void append_floats(std::vector<unsigned char>& bytes, const Record& record) {
    float floats[sizeof(Record) / sizeof(float)];
    // Copied rather than read through a cast pointer, which would break the aliasing rules.
    std::memcpy(floats, &record, sizeof record);
    for (float value : floats) {
        append_u32(bytes, std::bit_cast<std::uint32_t>(value));
    }
}

void append_text(std::string& line, const char* name, const float* values, std::size_t count) {
    line += name;
    line += '(';
    for (std::size_t i = 0; i < count; ++i) {
        char number[32];
        // Nine significant digits are enough to tell any two f32 values apart. The longest finite
        // result, such as " -1.17549435e-38", has 16 characters and fits the buffer.
        std::snprintf(number, sizeof number, i == 0 ? "%.9g" : " %.9g",
                      static_cast<double>(values[i]));
        line += number;
    }
    line += ')';
}

void append_record(std::string& line, const char* name, const scene::ModelData& record) {
    float floats[RECORD_FLOATS];
    std::memcpy(floats, &record, sizeof record);
    line += ' ';
    line += name;
    line += ' ';
    // The first 16 floats are the matrix and the next 4 the parameters, together the 80 bytes of a
    // record.
    append_text(line, "model", floats, 16);
    line += ' ';
    append_text(line, "params", floats + 16, 4);
}

}  // namespace

std::vector<unsigned char> encode_frame(const scene::UniformBufferObject& ubo, float animation_time,
                                        std::span<const scene::ModelData> records) {
    std::vector<unsigned char> bytes;
    // Counted in 4-byte words: 45 for the block, 2 for time and count, 20 per record. Two records
    // make 87 words, or 348 bytes.
    bytes.reserve((UBO_FLOATS + 2 + records.size() * RECORD_FLOATS) * 4);
    append_floats(bytes, ubo);
    append_u32(bytes, std::bit_cast<std::uint32_t>(animation_time));
    append_u32(bytes, static_cast<std::uint32_t>(records.size()));
    for (const scene::ModelData& record : records) {
        append_floats(bytes, record);
    }
    return bytes;
}

std::string summarize_frame(float animation_time, std::span<const scene::ModelData> records) {
    char head[96];
    std::snprintf(head, sizeof head, "count %zu animation_time %.9g", records.size(),
                  static_cast<double>(animation_time));
    std::string line = head;
    // front and back need at least one record; an empty frame gives just the head. A single record
    // is printed as both first and last.
    if (!records.empty()) {
        append_record(line, "first", records.front());
        append_record(line, "last", records.back());
    }
    line += '\n';
    return line;
}

}  // namespace quillmere::tools
