// The characteristic polynomial of the Mersenne Twister MT19937's state transition, found from
// the standard library's std::mt19937 itself: the source of the table that the generator's
// jump-ahead reads (src/patterns/mt19937_polynomial.h).
#pragma once

#include <string>
#include <vector>

namespace mnemora {

/// The exponents of the nonzero terms of p(x), highest first (19937 first, 0 last): the
/// connection polynomial that the Berlekamp–Massey algorithm finds for the lowest bits of
/// 2 × 19937 successive numbers of std::mt19937 at its default seed, reflected. Empty if
/// the numbers show a recurrence of another degree. Takes some tens of milliseconds.
std::vector<int> DeriveMt19937Polynomial();

/// The text of the header src/patterns/mt19937_polynomial.h, which holds `exponents` as the
/// table Mt19937Polynomial.
std::string Mt19937PolynomialHeader(const std::vector<int>& exponents);

}  // namespace mnemora
