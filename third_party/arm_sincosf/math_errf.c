#include "renamed.h"
#include "libm/common/math_errf.c"
