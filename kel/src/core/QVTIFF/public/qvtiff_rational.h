#pragma once

#include <type_traits>

// Nearest signed rational with a power-of-two denominator, both parts within signed 32 bits.
void QVTIFF_ApproximateSigned(double x, int& numerator, int& denominator);

// A TIFF RATIONAL (unsigned int) or SRATIONAL (int): numerator, then denominator.
template <class T>
struct QVTIFF_Rational_T {
    T numerator;
    T denominator;

    void set(double x) requires std::is_same_v<T, int> {
        QVTIFF_ApproximateSigned(x, numerator, denominator);
    }
};
