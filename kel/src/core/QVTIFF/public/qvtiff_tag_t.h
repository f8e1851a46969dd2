/*
 * Completes the tag hierarchy with the part that depends on the element type: its size, the
 * conversions to and from the nine value types, and the reading and writing of the elements.
 * Callers hold a QVTIFF_Tag and reach these overrides through virtual calls. Integer elements are
 * unsigned, so a signed number is kept there as its bits: a char of -1 in an unsigned char tag
 * reads back as the int 255.
 */
#pragma once

#include "kel/src/core/QVTIFF/public/qvtiff_tag.h"

// A tag whose values are count() elements of T. Made for unsigned char, unsigned short,
// unsigned int, double and the two rationals (see QVTIFF_TagFactory).
template <class T>
class QVTIFF_Tag_T : public QVTIFF_TagInternal {
public:
    using QVTIFF_TagInternal::QVTIFF_TagInternal;
    ~QVTIFF_Tag_T() override = default;

    // value_total_size() multiplies this by count(), so T must be as wide in memory as in the
    // file: a rational is 8 bytes, two 32-bit words.
    unsigned int value_size() const override { return sizeof(T); }

    unsigned int get_values(unsigned char* out, unsigned int n) const override;
    unsigned int set_values(const unsigned char* in, unsigned int n) override;
    unsigned int get_values(char* out, unsigned int n) const override;
    unsigned int set_values(const char* in, unsigned int n) override;
    unsigned int get_values(unsigned short* out, unsigned int n) const override;
    unsigned int set_values(const unsigned short* in, unsigned int n) override;
    unsigned int get_values(short* out, unsigned int n) const override;
    unsigned int set_values(const short* in, unsigned int n) override;
    unsigned int get_values(unsigned int* out, unsigned int n) const override;
    unsigned int set_values(const unsigned int* in, unsigned int n) override;
    unsigned int get_values(int* out, unsigned int n) const override;
    unsigned int set_values(const int* in, unsigned int n) override;
    unsigned int get_values(double* out, unsigned int n) const override;
    unsigned int set_values(const double* in, unsigned int n) override;
    unsigned int get_values(QVTIFF_Rational_T<unsigned int>* out, unsigned int n) const override;
    unsigned int set_values(const QVTIFF_Rational_T<unsigned int>* in, unsigned int n) override;
    unsigned int get_values(QVTIFF_Rational_T<int>* out, unsigned int n) const override;
    unsigned int set_values(const QVTIFF_Rational_T<int>* in, unsigned int n) override;

    QVTIFF_Status read_values(QVTIFF_ValueInputStorage& storage) override;
    QVTIFF_Status write_values(QVTIFF_ValueOutputStorage& storage) override;

private:
    // A virtual function can't be a template, so the public overloads are spelled out, one pair
    // for each value type D.
    template <class D>
    unsigned int get_converted(D* out, unsigned int n) const;
    template <class D>
    unsigned int set_converted(const D* in, unsigned int n);
    bool read_elements(QVTIFF_ValueInputStorage& storage);
    bool write_elements(QVTIFF_ValueOutputStorage& storage);
};

// Including files don't instantiate these themselves, so one source file has to. Another T needs a
// line here and an explicit instantiation there, or its members fail to link.
extern template class QVTIFF_Tag_T<unsigned char>;
extern template class QVTIFF_Tag_T<unsigned short>;
extern template class QVTIFF_Tag_T<unsigned int>;
extern template class QVTIFF_Tag_T<double>;
extern template class QVTIFF_Tag_T<QVTIFF_Rational_T<unsigned int> >;
extern template class QVTIFF_Tag_T<QVTIFF_Rational_T<int> >;
