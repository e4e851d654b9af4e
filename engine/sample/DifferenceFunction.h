#pragma once

// The difference function of the pitch detector: for every lag t from 1 to maxLag,
// d[t] = sum over j in [0, W) of (x[j] - x[j + t])^2, each term widened to double and
// the terms added in index order, the total stored as a float. d[0] is set to 0.
// Reads x[0] to x[W - 1 + maxLag]; d must hold maxLag + 1 values.
//
// The lags are independent sums, so the kernels compute many lags side by side in
// vector lanes while every single sum still runs strictly in index order; all
// kernels therefore give bit-identical results. Works on a copy of the samples
// widened to double (W + maxLag values), allocated for the call.
void computeDifferenceFunction (const float* x, int windowLength, int maxLag, float* d);

namespace DifferenceKernel
{
enum Id : int { portable = 0, avx2 = 1, avx512 = 2, count = 3 };

// Whether the running CPU can execute the kernel.
bool isAvailable (Id kernel) noexcept;

// The kernel that computeDifferenceFunction uses on this CPU.
Id selected() noexcept;

// Runs one particular kernel (which must be available); for tests and benchmarks.
void run (Id kernel, const float* x, int windowLength, int maxLag, float* d);
} // namespace DifferenceKernel
