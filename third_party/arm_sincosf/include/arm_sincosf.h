/* Arm's single-precision sine and cosine, under names of their own so that they never stand in for
   the C library's sinf and cosf. */
#ifndef QUILLMERE_ARM_SINCOSF_H
#define QUILLMERE_ARM_SINCOSF_H

#ifdef __cplusplus
extern "C" {
#endif

float quillmere_arm_sinf(float x);
float quillmere_arm_cosf(float x);
/* Both at once, with one range reduction; the same bits as the two apart. */
void quillmere_arm_sincosf(float x, float* sine, float* cosine);

#ifdef __cplusplus
}
#endif

#endif
