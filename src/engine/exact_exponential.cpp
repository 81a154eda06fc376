#include "exact_exponential.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace mnemora::detail {

namespace {

// A whole number >= 0 in 64-bit limbs, the lowest first, with no zero limbs at the top. A
// fixed-point value v stands for v / 2^p.
using Big = std::vector<std::uint64_t>;
__extension__ typedef unsigned __int128 Wide;

void Trim(Big& a) {
    while (!a.empty() && a.back() == 0) {
        a.pop_back();
    }
}

Big Word(std::uint64_t v) {
    Big a{v};
    Trim(a);
    return a;
}

int Compare(const Big& a, const Big& b) {
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    for (std::size_t k = a.size(); k-- > 0;) {
        if (a[k] != b[k]) {
            return a[k] < b[k] ? -1 : 1;
        }
    }
    return 0;
}

Big Add(const Big& a, const Big& b) {
    Big c(std::max(a.size(), b.size()) + 1, 0);
    Wide carry = 0;
    for (std::size_t k = 0; k < c.size(); ++k) {
        const Wide s = carry + (k < a.size() ? a[k] : 0) + (k < b.size() ? b[k] : 0);
        c[k] = static_cast<std::uint64_t>(s);
        carry = s >> 64;
    }
    Trim(c);
    return c;
}

// a - b for a >= b.
Big Subtract(const Big& a, const Big& b) {
    Big c(a.size(), 0);
    std::uint64_t borrow = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const std::uint64_t bk = k < b.size() ? b[k] : 0;
        const Wide sub = static_cast<Wide>(bk) + borrow;
        borrow = static_cast<Wide>(a[k]) < sub ? 1 : 0;
        c[k] = static_cast<std::uint64_t>(static_cast<Wide>(a[k]) + (borrow ? Wide{1} << 64 : 0) -
                                          sub);
    }
    Trim(c);
    return c;
}

// a - b, or 0 where b > a.
Big SubtractAtLeastZero(const Big& a, const Big& b) {
    return Compare(a, b) <= 0 ? Big{} : Subtract(a, b);
}

Big Multiply(const Big& a, const Big& b) {
    if (a.empty() || b.empty()) {
        return {};
    }
    Big c(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        Wide carry = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            const Wide s = static_cast<Wide>(a[i]) * b[j] + c[i + j] + carry;
            c[i + j] = static_cast<std::uint64_t>(s);
            carry = s >> 64;
        }
        c[i + b.size()] = static_cast<std::uint64_t>(carry);
    }
    Trim(c);
    return c;
}

// floor(a / 2^bits); `inexact` set when bits that are not 0 were dropped.
Big ShiftRight(const Big& a, int bits, bool& inexact) {
    const std::size_t limbs = static_cast<std::size_t>(bits / 64);
    const int rest = bits % 64;
    inexact = false;
    for (std::size_t k = 0; k < std::min(limbs, a.size()); ++k) {
        inexact = inexact || a[k] != 0;
    }
    if (limbs >= a.size()) {
        return {};
    }
    if (rest != 0 && (a[limbs] & ((std::uint64_t{1} << rest) - 1)) != 0) {
        inexact = true;
    }
    Big c(a.size() - limbs, 0);
    for (std::size_t k = 0; k < c.size(); ++k) {
        const std::uint64_t low = a[k + limbs] >> rest;
        const std::uint64_t high =
            rest != 0 && k + limbs + 1 < a.size() ? a[k + limbs + 1] << (64 - rest) : 0;
        c[k] = low | high;
    }
    Trim(c);
    return c;
}

Big ShiftLeft(const Big& a, int bits) {
    if (a.empty()) {
        return {};
    }
    const std::size_t limbs = static_cast<std::size_t>(bits / 64);
    const int rest = bits % 64;
    Big c(a.size() + limbs + 1, 0);
    for (std::size_t k = 0; k < a.size(); ++k) {
        c[k + limbs] |= a[k] << rest;
        if (rest != 0) {
            c[k + limbs + 1] |= a[k] >> (64 - rest);
        }
    }
    Trim(c);
    return c;
}

// floor(a / d) and ceil(a / d) for 0 < d < 2^63.
Big DivideWord(const Big& a, std::uint64_t d, bool up) {
    Big c(a.size(), 0);
    Wide rem = 0;
    for (std::size_t k = a.size(); k-- > 0;) {
        const Wide cur = (rem << 64) | a[k];
        c[k] = static_cast<std::uint64_t>(cur / d);
        rem = cur % d;
    }
    Trim(c);
    return up && rem != 0 ? Add(c, Word(1)) : c;
}

Big MultiplyWord(const Big& a, std::uint64_t w) {
    return Multiply(a, Word(w));
}

// Fixed point at p fraction bits: products rounded down or up.
struct Fixed {
    int p;
    Big One() const { return ShiftLeft(Word(1), p); }
    Big Down(const Big& a, const Big& b) const {
        bool inexact = false;
        return ShiftRight(Multiply(a, b), p, inexact);
    }
    Big Up(const Big& a, const Big& b) const {
        bool inexact = false;
        Big c = ShiftRight(Multiply(a, b), p, inexact);
        return inexact ? Add(c, Word(1)) : c;
    }
};

// An interval [Low, High] of fixed-point values.
struct Interval {
    Big Low;
    Big High;
};

// e^-z for z in [low, high], both within [0, 1/16], by the alternating series: a partial sum
// that ends on a subtracted term lies below the whole, one that ends on an added term above it.
// Added terms are rounded down in the lower bound and up in the upper one, subtracted terms the
// other way.
Interval ExpOfSmall(const Fixed& f, const Interval& z) {
    const int last = f.p / 4 + 5;  // the term z^j / j! is below 2^(-4j) / j! by then
    // Lower bound from z.High, terms up to an odd index.
    Big lowAdded = f.One();
    Big lowTaken;
    Big termDown = f.One();
    Big termUp = f.One();
    Big highAdded = f.One();
    Big highTaken;
    Big termDownOfLow = f.One();
    Big termUpOfLow = f.One();
    for (int j = 1; j <= last + 1; ++j) {
        termDown = DivideWord(f.Down(termDown, z.High), static_cast<std::uint64_t>(j), false);
        termUp = DivideWord(f.Up(termUp, z.High), static_cast<std::uint64_t>(j), true);
        termDownOfLow =
            DivideWord(f.Down(termDownOfLow, z.Low), static_cast<std::uint64_t>(j), false);
        termUpOfLow = DivideWord(f.Up(termUpOfLow, z.Low), static_cast<std::uint64_t>(j), true);
        const bool odd = j % 2 == 1;
        if (j <= (last | 1)) {  // the lower bound ends on the odd index (last | 1)
            if (odd) {
                lowTaken = Add(lowTaken, termUp);
            } else {
                lowAdded = Add(lowAdded, termDown);
            }
        }
        if (j <= ((last + 1) & ~1)) {  // the upper bound ends on an even index
            if (odd) {
                highTaken = Add(highTaken, termDownOfLow);
            } else {
                highAdded = Add(highAdded, termUpOfLow);
            }
        }
    }
    return {SubtractAtLeastZero(lowAdded, lowTaken), SubtractAtLeastZero(highAdded, highTaken)};
}

// e^-t enclosed at p fraction bits, t > 0 finite.
Interval ExpOf(const Fixed& f, double t) {
    int e = 0;
    const double fraction = std::frexp(t, &e);  // t = fraction * 2^e, fraction in [0.5, 1)
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int halvings = std::max(0, e + 4);  // t / 2^halvings < 2^-4
    // z = t / 2^halvings = mantissa * 2^(e - 53 - halvings), at p fraction bits.
    const int shift = e - 53 - halvings + f.p;
    Interval z;
    if (shift >= 0) {
        z.Low = ShiftLeft(Word(mantissa), shift);
        z.High = z.Low;
    } else {
        bool inexact = false;
        z.Low = ShiftRight(Word(mantissa), -shift, inexact);
        z.High = inexact ? Add(z.Low, Word(1)) : z.Low;
    }
    Interval y = ExpOfSmall(f, z);
    for (int k = 0; k < halvings; ++k) {
        y.Low = f.Down(y.Low, y.Low);
        y.High = f.Up(y.High, y.High);
    }
    return y;
}

// The sign at p fraction bits, or 0 where the intervals still meet.
int SignAt(std::span<const std::int64_t> d, double t, int p) {
    const Fixed f{p};
    const Interval y = ExpOf(f, t);
    Interval power{f.One(), f.One()};
    Interval plus;
    Interval minus;
    for (std::size_t k = 0; k < d.size(); ++k) {
        if (k > 0) {
            power.Low = f.Down(power.Low, y.Low);
            power.High = f.Up(power.High, y.High);
        }
        if (d[k] == 0) {
            continue;
        }
        const auto size = static_cast<std::uint64_t>(d[k] < 0 ? -d[k] : d[k]);
        Interval& side = d[k] > 0 ? plus : minus;
        side.Low = Add(side.Low, MultiplyWord(power.Low, size));
        side.High = Add(side.High, MultiplyWord(power.High, size));
    }
    if (Compare(plus.Low, minus.High) > 0) {
        return 1;
    }
    if (Compare(plus.High, minus.Low) < 0) {
        return -1;
    }
    return 0;
}

}  // namespace

int SignOfExponentialSum(std::span<const std::int64_t> d, double t) {
    for (int p = 128;; p *= 2) {
        const int sign = SignAt(d, t, p);
        if (sign != 0) {
            return sign;
        }
    }
}

}  // namespace mnemora::detail
