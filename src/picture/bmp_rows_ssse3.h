// The SSSE3 row kernels (bmp_rows_ssse3.cpp).
#pragma once

#include "bmp_rows.h"

// Fills `kernels` with the SSSE3 kernels; false when this build or this
// processor has none.
bool Ssse3RowKernels(RowKernels& kernels);
