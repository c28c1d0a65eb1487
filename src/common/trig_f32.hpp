#pragma once

#include <arm_sincosf.h>

// Single-precision sine and cosine for the scene, whose bits are pinned. The C libraries' own
// differ by platform and processor (glibc picks an FMA build by processor; MinGW's goes through
// the x87 and double precision, and is three times slower), so the scene uses one implementation,
// Arm's, built without contraction: the same bits on every x86-64 processor and system.
namespace quillmere {

inline float sin_f32(float x) {
    return quillmere_arm_sinf(x);
}

inline float cos_f32(float x) {
    return quillmere_arm_cosf(x);
}

struct SinCos {
    float sin;
    float cos;
};

// The sine and cosine of one angle, reduced once: the same bits as sin_f32 and cos_f32.
inline SinCos sin_cos_f32(float x) {
    SinCos result{};
    quillmere_arm_sincosf(x, &result.sin, &result.cos);
    return result;
}

}  // namespace quillmere
