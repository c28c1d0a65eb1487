#include "renamed.h"
#include "libm/common/cosf.c"
