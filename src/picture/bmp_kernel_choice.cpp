// The choice between the plain and the SIMD row kernels, made once, on first
// use, for the fastest set this processor runs, unless asked for another.
#include "bmp_kernel_choice.h"

#include "bmp_rows_avx512.h"
#include "bmp_rows_ssse3.h"

namespace {

// The kernels in use; chosen on first use.
struct RowKernelChoice {
    bool chosen;
    RowKernels kernels;
};

RowKernelChoice rowKernelChoice;

} // namespace

const RowKernels& ActiveRowKernels() {
    if (!rowKernelChoice.chosen) {
        rowKernelChoice.chosen = true;
        if (!Avx512RowKernels(rowKernelChoice.kernels) &&
            !Ssse3RowKernels(rowKernelChoice.kernels)) {
            rowKernelChoice.kernels = PlainRowKernels();
        }
    }
    return rowKernelChoice.kernels;
}

bool UseRowPath(RowPath path) {
    RowKernels kernels = PlainRowKernels();
    if ((path == RowPath::Ssse3 && !Ssse3RowKernels(kernels)) ||
        (path == RowPath::Avx512 && !Avx512RowKernels(kernels))) {
        return false;
    }
    rowKernelChoice.chosen = true;
    rowKernelChoice.kernels = kernels;
    return true;
}
