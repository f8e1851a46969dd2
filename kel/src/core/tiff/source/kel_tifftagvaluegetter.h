#pragma once

#include <cstddef>

#include "kel/src/core/QVTIFF/public/qvtiff_imagefiledirectory.h"
#include "kel/src/core/QVTIFF/public/qvtiff_rational.h"
#include "kel/src/core/tiff/public/kel_tiffrational.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/container/public/kel_basicstring.h"
#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

// Reads one tag of a directory into a library container. True also when the tag is absent
// (the container is then untouched); false only after an error was recorded.
template <class T, class Container>
class KEL_TIFFTagGetter {
public:
    KEL_TIFFTagGetter(KEL_Manager& manager_ref, const QVTIFF_ImageFileDirectory& directory_ref)
        : manager(manager_ref), directory(directory_ref) {}
    virtual bool get_values(unsigned short tag, Container& out) = 0;
    virtual ~KEL_TIFFTagGetter() = default;

protected:
    KEL_Manager& manager;
    const QVTIFF_ImageFileDirectory& directory;
};

namespace tiff_getter_detail {

template <class T>
T fresh_element() {
    return T{};
}
template <>
inline QVTIFF_Rational_T<unsigned int> fresh_element<QVTIFF_Rational_T<unsigned int> >() {
    return {0, 1};
}

template <class T>
bool resize(KEL_Vector<T>& out, unsigned int n) {
    return out.resize(n, fresh_element<T>()) && out.size() == n;
}
inline bool resize(KEL_BasicString<char>& out, unsigned int n) {
    return out.resize(n, '\0') && out.size() == n;
}

// The values converted, or -1 when memory for them ran out.
template <class T>
long long convert(const QVTIFF_Tag& tag, KEL_Vector<T>& out, unsigned int n) {
    return tag.get_values(out.data(), n);
}
// The string's bytes are not writable in place: through a byte vector, then into the room
// the resize already took.
inline long long convert(const QVTIFF_Tag& tag, KEL_BasicString<char>& out, unsigned int n) {
    KEL_Vector<unsigned char> bytes(out.manager());
    if (!resize(bytes, n)) return -1;
    const unsigned int converted = tag.get_values(bytes.data(), n);
    out.clear();
    out.append(reinterpret_cast<const char*>(bytes.data()), converted);
    return converted;
}

}  // namespace tiff_getter_detail

template <class T, class Container>
class KEL_TIFFTagValueGetter : public KEL_TIFFTagGetter<T, Container> {
    using Base = KEL_TIFFTagGetter<T, Container>;

public:
    using Base::Base;

    bool get_values(unsigned short number, Container& out) override {
        const QVTIFF_Tag* tag = this->directory.get_tag(number);
        if (tag == nullptr) return true;
        if (!tag->status().succeeded()) {
            // Marked bad while reading: counts as absent.
            this->manager.status(KEL_WARNING_INVALID_ATTRIBUTE, "KEL_TIFFTagGetter::get_values()",
                                 __FILE__, __LINE__);
            return true;
        }
        const unsigned int n = tag->count();
        if (n == 0) return true;
        const long long converted =
            tiff_getter_detail::resize(out, n) ? tiff_getter_detail::convert(*tag, out, n) : -1;
        if (converted < 0) {
            this->manager.status(KEL_ERROR_NOT_ENOUGH_MEMORY, "KEL_TIFFTagGetter::get_values()",
                                 __FILE__, __LINE__);
            return false;
        }
        if (converted != n) {
            this->manager.status(KEL_ERROR_INVALID_ATTRIBUTE, "KEL_TIFFTagGetter::get_values()",
                                 __FILE__, __LINE__);
            return false;
        }
        return true;
    }
};

// Text without the one terminating NUL the file stores.
class KEL_TIFFAsciiGetter : private KEL_TIFFTagValueGetter<unsigned char, KEL_BasicString<char> > {
    using Base = KEL_TIFFTagValueGetter<unsigned char, KEL_BasicString<char> >;

public:
    using Base::Base;

    bool get_values(unsigned short tag, KEL_BasicString<char>& text) override {
        if (!Base::get_values(tag, text)) return false;
        if (!text.empty() && text[text.size() - 1] == '\0') text.erase(text.size() - 1, 1);
        return true;
    }
};

namespace tiff_getter_detail {

// Reads the tag as Source values, then stores each converted into out.
template <class Source, class Element, class Convert>
bool get_converted(KEL_Manager& manager, const QVTIFF_ImageFileDirectory& directory,
                   unsigned short tag, KEL_Vector<Element>& out, const Element& fill,
                   const char* text, const char* file, unsigned int line, Convert&& convert) {
    KEL_Vector<Source> values(manager);
    KEL_TIFFTagValueGetter<Source, KEL_Vector<Source> > getter(manager, directory);
    if (!getter.get_values(tag, values)) return false;
    if (values.empty()) return true;
    if (!out.resize(values.size(), fill)) {
        manager.status(KEL_ERROR_NOT_ENOUGH_MEMORY, text, file, line);
        return false;
    }
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = convert(values[i]);
    return true;
}

}  // namespace tiff_getter_detail

// 32-bit values taken as enumeration values, named by the enumeration or not.
template <class E>
class KEL_TIFFEnumGetter : public KEL_TIFFTagGetter<E, KEL_Vector<E> > {
    using Base = KEL_TIFFTagGetter<E, KEL_Vector<E> >;

public:
    using Base::Base;

    bool get_values(unsigned short tag, KEL_Vector<E>& out) override {
        return tiff_getter_detail::get_converted<unsigned int>(
            this->manager, this->directory, tag, out, E{}, "KEL_TIFFEnumGetter::get_values()",
            __FILE__, __LINE__, [](unsigned int value) { return static_cast<E>(value); });
    }
};

template <class T, class R>
class KEL_TIFFRationalGetter : public KEL_TIFFTagGetter<R, KEL_Vector<R> > {
    using Base = KEL_TIFFTagGetter<R, KEL_Vector<R> >;

public:
    using Base::Base;

    // Every rational read from a file is specified.
    bool get_values(unsigned short tag, KEL_Vector<R>& out) override {
        return tiff_getter_detail::get_converted<QVTIFF_Rational_T<T> >(
            this->manager, this->directory, tag, out, R(0, 1, false),
            "KEL_TIFFRationalGetter::get_values()", __FILE__, __LINE__,
            [](const QVTIFF_Rational_T<T>& value) {
                return R(value.numerator, value.denominator, true);
            });
    }
};

}  // namespace kel
