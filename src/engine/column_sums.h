// Sums of columns of a matrix into a vector (private to the engine): the fields of the discrete
// runs (discrete_runs.h) kept up to date as states change.
#pragma once

namespace mnemora::detail {

/// h[k] += columns[j * n + k] * scale for every k < n and each of the m entries (j = which[e],
/// scale = scales[e]), the entries in their order: each product and sum in single precision.
/// Reads the columns; writes h.
void AddColumns(float* h, const float* columns, int n, const int* which, const float* scales,
                int m);

}  // namespace mnemora::detail
