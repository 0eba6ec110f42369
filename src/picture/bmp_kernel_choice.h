// Which set of row kernels the decoder uses: the fastest this processor runs,
// or the one a test or benchmark asks for.
#pragma once

#include "bmp_rows.h"

enum class RowPath { Plain, Ssse3, Avx512 };

// The kernels the decoder uses: the fastest this processor runs, unless
// UseRowPath chose others.
const RowKernels& ActiveRowKernels();

// Makes the decoder use the kernels of `path`; false, with nothing changed, when
// this processor cannot run them.
bool UseRowPath(RowPath path);
