#include "vulkan/app/scene/simd_escape_time.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace quillmere::scene {

std::uint8_t escape_count(float c_re, float c_im, float start_re, float start_im) {
    float re = start_re;
    float im = start_im;
    std::uint8_t steps = 0;
    while (steps < ESCAPE_ITERATION_LIMIT) {
        const float next_re = (re * re - im * im) + c_re;
        const float next_im = (im * re + im * re) + c_im;
        re = next_re;
        im = next_im;
        if (re * re + im * im > 4.0f) {
            break;
        }
        ++steps;
    }
    return steps;
}

#if defined(__GNUC__)

namespace {

using Floats = float __attribute__((vector_size(16)));
using Ints = std::int32_t __attribute__((vector_size(16)));

constexpr std::size_t LANES = 4;
// Four vectors in flight hide the latency of one step's chain of multiply, subtract and add.
constexpr std::size_t VECTORS = 4;
constexpr std::size_t GROUP = LANES * VECTORS;
// Steps between the checks whether any lane is still inside; the limit is a multiple of it.
constexpr int UNROLL = 4;
static_assert(ESCAPE_ITERATION_LIMIT % UNROLL == 0);

// A starting point that leaves on the first step: it fills the lanes past the last point.
constexpr float FAR_AWAY = 64.0f;

void escape_group(float c_re, float c_im, const float* start_re, const float* start_im,
                  std::uint8_t* counts, std::size_t point_count) {
    alignas(16) float re_in[GROUP];
    alignas(16) float im_in[GROUP];
    std::fill(std::begin(re_in), std::end(re_in), FAR_AWAY);
    std::fill(std::begin(im_in), std::end(im_in), FAR_AWAY);
    std::copy_n(start_re, point_count, re_in);
    std::copy_n(start_im, point_count, im_in);

    const Floats cr = {c_re, c_re, c_re, c_re};
    const Floats ci = {c_im, c_im, c_im, c_im};
    const Floats bound = {4.0f, 4.0f, 4.0f, 4.0f};
    Floats re[VECTORS];
    Floats im[VECTORS];
    Ints inside[VECTORS];
    Ints steps[VECTORS];
    for (std::size_t v = 0; v < VECTORS; ++v) {
        std::memcpy(&re[v], re_in + v * LANES, sizeof(Floats));
        std::memcpy(&im[v], im_in + v * LANES, sizeof(Floats));
        inside[v] = Ints{-1, -1, -1, -1};
        steps[v] = Ints{0, 0, 0, 0};
    }

    for (int done = 0; done < ESCAPE_ITERATION_LIMIT; done += UNROLL) {
        for (int step = 0; step < UNROLL; ++step) {
            for (std::size_t v = 0; v < VECTORS; ++v) {
                const Floats next_re = (re[v] * re[v] - im[v] * im[v]) + cr;
                const Floats next_im = (im[v] * re[v] + im[v] * re[v]) + ci;
                re[v] = next_re;
                im[v] = next_im;
                // A lane that has left keeps iterating (its values may run to infinity or NaN)
                // but no longer counts; "not greater" keeps NaN inside, as the loop does.
                inside[v] &= ~(re[v] * re[v] + im[v] * im[v] > bound);
                steps[v] -= inside[v];
            }
        }
        Ints any = inside[0];
        for (std::size_t v = 1; v < VECTORS; ++v) {
            any |= inside[v];
        }
        if ((any[0] | any[1] | any[2] | any[3]) == 0) {
            break;
        }
    }

    for (std::size_t i = 0; i < point_count; ++i) {
        counts[i] = static_cast<std::uint8_t>(steps[i / LANES][i % LANES]);
    }
}

}  // namespace

void escape_counts(float c_re, float c_im, const float* start_re, const float* start_im,
                   std::uint8_t* counts, std::size_t point_count) {
    for (std::size_t first = 0; first < point_count; first += GROUP) {
        const std::size_t count = std::min(GROUP, point_count - first);
        escape_group(c_re, c_im, start_re + first, start_im + first, counts + first, count);
    }
}

#else

// Compilers without vector extensions run the plain loop point by point.
void escape_counts(float c_re, float c_im, const float* start_re, const float* start_im,
                   std::uint8_t* counts, std::size_t point_count) {
    for (std::size_t i = 0; i < point_count; ++i) {
        counts[i] = escape_count(c_re, c_im, start_re[i], start_im[i]);
    }
}

#endif

}  // namespace quillmere::scene
