// The bits of one value read as another type, as std::bit_cast does. Not every standard library
// the program is built with offers std::bit_cast yet (the WebAssembly toolchain's does not);
// both compilers offer the builtin behind it.
#pragma once

#include <type_traits>

namespace mnemora {

/// The object representation of `from` as a To of the same size. Reads `from` only.
template <class To, class From>
constexpr To BitCast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "BitCast needs types of the same size");
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>,
                  "BitCast needs trivially copyable types");
    return __builtin_bit_cast(To, from);
}

}  // namespace mnemora
