#include "DifferenceFunction.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Every lane must do exactly what the plain loop does: subtract, square, add, each
// rounded on its own. A fused multiply-add would round once and change the sums, so
// this file is compiled with -ffp-contract=off.

namespace
{
// One kernel shape for every instruction set: Accumulators vectors of Lanes doubles,
// so that Lanes x Accumulators neighbouring lags are summed side by side and the
// independent chains of additions keep the adders busy. The kernels read the window
// already widened to double (the widening is exact), so that the inner loop is
// nothing but loads, subtractions, squares and additions.
// (The vector types are declared outside the template: GCC drops vector_size from a
// typedef that depends on a template parameter.)
typedef double Doubles2 __attribute__ ((vector_size (2 * sizeof (double))));
typedef double Doubles4 __attribute__ ((vector_size (4 * sizeof (double))));
typedef double Doubles8 __attribute__ ((vector_size (8 * sizeof (double))));

template <typename Doubles, int Accumulators>
struct Kernel
{
    static constexpr int lanes = (int) (sizeof (Doubles) / sizeof (double));
    static constexpr int lagsPerBlock = lanes * Accumulators;

    // Lags firstLag .. firstLag + lagsPerBlock - 1.
    static inline __attribute__ ((always_inline)) void lagBlock (const double* x, int windowLength, int firstLag,
                                                                float* d) noexcept
    {
        Doubles acc[Accumulators] = {};
        const double* y = x + firstLag;

        for (int j = 0; j < windowLength; ++j)
        {
            const double xj = x[j];
#pragma GCC unroll 16
            for (int a = 0; a < Accumulators; ++a)
            {
                Doubles shifted;
                std::memcpy (&shifted, y + j + a * lanes, sizeof (shifted));
                const Doubles diff = xj - shifted;
                acc[a] = acc[a] + diff * diff;
            }
        }

        for (int a = 0; a < Accumulators; ++a)
            for (int l = 0; l < lanes; ++l)
                d[firstLag + a * lanes + l] = (float) acc[a][l];
    }

    static inline __attribute__ ((always_inline)) void singleLag (const double* x, int windowLength, int lag,
                                                                 float* d) noexcept
    {
        double sum = 0.0;
        for (int j = 0; j < windowLength; ++j)
        {
            const double diff = x[j] - x[j + lag];
            sum = sum + diff * diff;
        }
        d[lag] = (float) sum;
    }

    static inline __attribute__ ((always_inline)) void run (const double* x, int windowLength, int maxLag,
                                                           float* d) noexcept
    {
        if (maxLag < lagsPerBlock)
        {
            for (int lag = 1; lag <= maxLag; ++lag)
                singleLag (x, windowLength, lag, d);
            return;
        }

        int firstLag = 1;
        for (; firstLag + lagsPerBlock - 1 <= maxLag; firstLag += lagsPerBlock)
            lagBlock (x, windowLength, firstLag, d);

        // The last block overlaps the previous one: a lag's sum does not depend on its
        // neighbours, so the lags computed twice get the same value twice.
        if (firstLag <= maxLag)
            lagBlock (x, windowLength, maxLag - lagsPerBlock + 1, d);
    }
};

// Baseline x86-64 (SSE2): two lanes, eight chains.
void runPortable (const double* x, int w, int maxLag, float* d) noexcept { Kernel<Doubles2, 8>::run (x, w, maxLag, d); }

__attribute__ ((target ("avx2"))) void runAvx2 (const double* x, int w, int maxLag, float* d) noexcept
{
    Kernel<Doubles4, 8>::run (x, w, maxLag, d);
}

__attribute__ ((target ("avx512f"))) void runAvx512 (const double* x, int w, int maxLag, float* d) noexcept
{
    Kernel<Doubles8, 4>::run (x, w, maxLag, d);
}

DifferenceKernel::Id chooseKernel() noexcept
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f"))
        return DifferenceKernel::avx512;
    if (__builtin_cpu_supports ("avx2"))
        return DifferenceKernel::avx2;
    return DifferenceKernel::portable;
}
} // namespace

bool DifferenceKernel::isAvailable (Id kernel) noexcept
{
    __builtin_cpu_init();
    switch (kernel)
    {
        case portable: return true;
        case avx2: return __builtin_cpu_supports ("avx2");
        case avx512: return __builtin_cpu_supports ("avx512f");
        case count: break;
    }
    return false;
}

DifferenceKernel::Id DifferenceKernel::selected() noexcept
{
    static const Id chosen = chooseKernel();
    return chosen;
}

void DifferenceKernel::run (Id kernel, const float* x, int windowLength, int maxLag, float* d)
{
    if (maxLag < 0)
        return;
    d[0] = 0.0f;
    if (windowLength <= 0)
    {
        std::fill (d + 1, d + maxLag + 1, 0.0f);
        return;
    }

    const std::vector<double> wide (x, x + windowLength + maxLag);
    switch (kernel)
    {
        case avx512: runAvx512 (wide.data(), windowLength, maxLag, d); return;
        case avx2: runAvx2 (wide.data(), windowLength, maxLag, d); return;
        case portable:
        case count: break;
    }
    runPortable (wide.data(), windowLength, maxLag, d);
}

void computeDifferenceFunction (const float* x, int windowLength, int maxLag, float* d)
{
    DifferenceKernel::run (DifferenceKernel::selected(), x, windowLength, maxLag, d);
}
