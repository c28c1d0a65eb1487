/* Included before each of newlib's files: the C library's headers are read first, with their own
   names, and then newlib's definitions get names that cannot clash with any C library's. */
#include <errno.h>
#include <math.h>
#include <stdint.h>

#include "arm_sincosf.h"

#define sinf quillmere_arm_sinf
#define cosf quillmere_arm_cosf
#define sincosf quillmere_arm_sincosf
#define __sincosf_table quillmere_arm_sincosf_table
#define __inv_pio4 quillmere_arm_inv_pio4
#define __math_invalidf quillmere_arm_math_invalidf
#define __math_oflowf quillmere_arm_math_oflowf
#define __math_uflowf quillmere_arm_math_uflowf
#define __math_may_uflowf quillmere_arm_math_may_uflowf
#define __math_divzerof quillmere_arm_math_divzerof
