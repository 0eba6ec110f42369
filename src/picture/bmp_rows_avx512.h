// The AVX-512 row kernels and run-length decoder (bmp_rows_avx512.cpp).
#pragma once

#include "bmp_rows.h"

// Fills `kernels` with the AVX-512 kernels (with VBMI); false when this build or
// this processor has none.
bool Avx512RowKernels(RowKernels& kernels);
