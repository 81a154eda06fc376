// Polynomials over GF(2) modulo p(x), the characteristic polynomial of the Mersenne Twister
// MT19937's state transition (mt19937_polynomial.h): x^n mod p(x) is what winds the generator
// forward by n numbers (mersenne_twister.cpp).
#pragma once

#include <array>
#include <cstdint>

namespace mnemora {

/// The degree of p(x): the bits of the generator's state that its future depends on.
inline constexpr int Mt19937Degree = 19937;

/// A polynomial over GF(2) of degree below Mt19937Degree: bit k % 64 of word k / 64 is the
/// coefficient of x^k; the bits from x^19937 on are 0.
using Mt19937Remainder = std::array<std::uint64_t, (Mt19937Degree + 63) / 64>;

/// x^n mod p(x), by square-and-multiply: one squaring a bit of n, each followed, where that
/// bit is 1, by a multiplication by x. Reads only the table of p; about a millisecond.
Mt19937Remainder PowerOfX(std::uint64_t n);

}  // namespace mnemora
