#include "DifferenceFunction.h"

#include <cstring>

// Every lane must do exactly what the plain loop does: subtract, square, add, each
// rounded on its own. A fused multiply-add would round once and change the sums, so
// this file is compiled with -ffp-contract=off.

namespace
{
constexpr int lanes = 8;
constexpr int lagsPerBlock = 4 * lanes;

typedef float Floats8 __attribute__ ((vector_size (lanes * sizeof (float))));
typedef double Doubles8 __attribute__ ((vector_size (lanes * sizeof (double))));

// By reference: a 64-byte vector returned by value would depend on the target's ABI.
inline __attribute__ ((always_inline)) void squareDifference (double xj, const float* p, Doubles8& acc) noexcept
{
    Floats8 f;
    std::memcpy (&f, p, sizeof (f));
    const Doubles8 diff = xj - __builtin_convertvector (f, Doubles8);
    acc = acc + diff * diff;
}

// Lags firstLag .. firstLag + 31, in four groups of eight lanes: four independent
// chains of additions keep the adders busy while each lane's chain stays in order.
inline __attribute__ ((always_inline)) void lagBlock (const float* x, int windowLength, int firstLag,
                                                     float* d) noexcept
{
    Doubles8 acc0 = {}, acc1 = {}, acc2 = {}, acc3 = {};
    const float* y = x + firstLag;

    for (int j = 0; j < windowLength; ++j)
    {
        const double xj = (double) x[j];
        squareDifference (xj, y + j, acc0);
        squareDifference (xj, y + j + lanes, acc1);
        squareDifference (xj, y + j + 2 * lanes, acc2);
        squareDifference (xj, y + j + 3 * lanes, acc3);
    }

    for (int l = 0; l < lanes; ++l)
    {
        d[firstLag + l] = (float) acc0[l];
        d[firstLag + lanes + l] = (float) acc1[l];
        d[firstLag + 2 * lanes + l] = (float) acc2[l];
        d[firstLag + 3 * lanes + l] = (float) acc3[l];
    }
}

inline __attribute__ ((always_inline)) void singleLag (const float* x, int windowLength, int lag,
                                                      float* d) noexcept
{
    double sum = 0.0;
    for (int j = 0; j < windowLength; ++j)
    {
        const double diff = (double) x[j] - (double) x[j + lag];
        sum = sum + diff * diff;
    }
    d[lag] = (float) sum;
}

inline __attribute__ ((always_inline)) void differenceBody (const float* x, int windowLength, int maxLag,
                                                           float* d) noexcept
{
    if (maxLag < 0)
        return;
    d[0] = 0.0f;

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

void runPortable (const float* x, int w, int maxLag, float* d) noexcept { differenceBody (x, w, maxLag, d); }

__attribute__ ((target ("avx2"))) void runAvx2 (const float* x, int w, int maxLag, float* d) noexcept
{
    differenceBody (x, w, maxLag, d);
}

__attribute__ ((target ("avx512f"))) void runAvx512 (const float* x, int w, int maxLag, float* d) noexcept
{
    differenceBody (x, w, maxLag, d);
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

void DifferenceKernel::run (Id kernel, const float* x, int windowLength, int maxLag, float* d) noexcept
{
    switch (kernel)
    {
        case avx512: runAvx512 (x, windowLength, maxLag, d); return;
        case avx2: runAvx2 (x, windowLength, maxLag, d); return;
        case portable:
        case count: break;
    }
    runPortable (x, windowLength, maxLag, d);
}

void computeDifferenceFunction (const float* x, int windowLength, int maxLag, float* d) noexcept
{
    DifferenceKernel::run (DifferenceKernel::selected(), x, windowLength, maxLag, d);
}
