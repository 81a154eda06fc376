// Writes the table of MT19937's characteristic polynomial that the generator's jump-ahead reads:
//   mnemora-mt19937-polynomial OUTPUT.h
#include <fstream>
#include <iostream>

#include "patterns/tools/mt19937_polynomial.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: mnemora-mt19937-polynomial OUTPUT.h\n";
        return 2;
    }
    const std::vector<int> exponents = mnemora::DeriveMt19937Polynomial();
    // An empty list stands for a failed derivation. Returning before the output is opened leaves a
    // header already there untouched.
    if (exponents.empty()) {
        std::cerr << "std::mt19937's numbers show no recurrence of degree 19937\n";
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << mnemora::Mt19937PolynomialHeader(exponents);
    out.close();
    // Tested after the close, whose flush may be the first write to fail; a failed open ends here
    // too.
    if (!out) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
