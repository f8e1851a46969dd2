#pragma once

namespace kel {

// A rational as the page attributes hold it; `specified` tells a value taken from a file or
// set by the writer from the default, and is never written to a file.
template <class T>
class KEL_TIFFRational {
public:
    KEL_TIFFRational() = default;
    KEL_TIFFRational(T numerator_value, T denominator_value, bool specified_value)
        : numerator(numerator_value), denominator(denominator_value), specified(specified_value) {}
    KEL_TIFFRational(const KEL_TIFFRational&) = default;
    KEL_TIFFRational& operator=(const KEL_TIFFRational&) = default;
    virtual ~KEL_TIFFRational() = default;

    bool operator==(const KEL_TIFFRational& other) const {
        return numerator == other.numerator && denominator == other.denominator &&
               specified == other.specified;
    }
    bool operator!=(const KEL_TIFFRational& other) const { return !(*this == other); }

    T numerator = 0;
    T denominator = 1;
    bool specified = false;
};

}  // namespace kel
