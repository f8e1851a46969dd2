/*
 * Turns library containers into directory tags. Each push_values override brings its values into
 * the form the file stores, and push_made_tag then creates the tag, fills it and passes it to the
 * directory. push_value wraps a single value in a vector and takes the same path. A false result
 * comes after a recorded status. The setters hold references, so the manager and the directory
 * must outlive them.
 */
#pragma once

#include <cstring>
#include <limits>
#include <type_traits>

#include "kel/src/core/QVTIFF/public/qvtiff_imagefiledirectory.h"
#include "kel/src/core/QVTIFF/public/qvtiff_rational.h"
#include "kel/src/core/QVTIFF/public/qvtiff_tagfactory.h"
#include "kel/src/core/tiff/public/kel_tiffrational.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/container/public/kel_basicstring.h"
#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

// Makes one typed tag of a field type (1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL,
// 7 UNDEFINED) from a library container and adds it to a directory, which then owns it.
template <class T, class Container>
class KEL_TIFFTagSetter {
public:
    // The factory takes the directory's own allocator, since the directory will own the tags made
    // with it.
    KEL_TIFFTagSetter(KEL_Manager& manager_ref, QVTIFF_ImageFileDirectory& directory_ref)
        : manager(manager_ref),
          directory(directory_ref),
          factory(directory_ref.given_allocator()) {}
    virtual bool push_values(unsigned short tag, unsigned short type, const Container& values) = 0;
    virtual ~KEL_TIFFTagSetter() = default;

    // Only for vector containers: the text setter holds a string and does not offer this call.
    bool push_value(unsigned short tag, unsigned short type,
                    const T& value) requires std::is_same_v<Container, KEL_Vector<T> > {
        KEL_Vector<T> one(manager);
        if (!one.resize(1, value) || one.size() != 1) {
            manager.status(KEL_ERROR_NOT_ENOUGH_MEMORY, "KEL_TIFFTagSetter::push_value()", __FILE__,
                           __LINE__);
            return false;
        }
        return push_values(tag, type, one);
    }

protected:
    // Creates the tag with n values and hands it to the directory.
    template <class D>
    bool push_made_tag(unsigned short number, unsigned short type, const D* values, std::size_t n) {
        // The count is 32 bits wide. A larger n gets no tag, so the narrowed count below is never
        // used: 2^32 + 1 would become 1.
        QVTIFF_Tag* tag =
            n <= std::numeric_limits<unsigned int>::max() ? factory.create(number, type) : nullptr;
        bool pushed = tag != nullptr;
        const auto count = static_cast<unsigned int>(n);
        // A tag that took fewer values than asked is not handed over.
        if (pushed && tag->set_values(values, count) != count) pushed = false;
        if (pushed && !directory.push_tag(tag)) pushed = false;
        if (!pushed) {
            // Ownership passes only with a successful push_tag; until then the tag is destroyed
            // here.
            if (tag != nullptr) tag->destroy();
            manager.status(KEL_ERROR_NOT_ENOUGH_MEMORY, "KEL_TIFFTagSetter::push_values()",
                           __FILE__, __LINE__);
        }
        return pushed;
    }

    KEL_Manager& manager;
    QVTIFF_ImageFileDirectory& directory;
    QVTIFF_TagFactory factory;
};

template <class T>
class KEL_TIFFTagValueSetter : public KEL_TIFFTagSetter<T, KEL_Vector<T> > {
    using Base = KEL_TIFFTagSetter<T, KEL_Vector<T> >;

public:
    using Base::Base;

    bool push_values(unsigned short tag, unsigned short type,
                     const KEL_Vector<T>& values) override {
        return this->push_made_tag(tag, type, values.data(), values.size());
    }
};

// Declared without a body, so that only the specialization below can be used.
template <class T>
class KEL_TIFFAsciiSetter;

// The characters up to the first NUL, and one NUL to end them.
template <>
class KEL_TIFFAsciiSetter<unsigned char>
    : public KEL_TIFFTagSetter<unsigned char, KEL_BasicString<char> > {
    using Base = KEL_TIFFTagSetter<unsigned char, KEL_BasicString<char> >;

public:
    using Base::Base;

    bool push_values(unsigned short tag, unsigned short type,
                     const KEL_BasicString<char>& text) override {
        // "abc", NUL, "de" gives length 3 and a count of 4; an empty text still stores one NUL.
        const std::size_t length = std::strlen(text.c_str());
        return push_made_tag(tag, type, reinterpret_cast<const unsigned char*>(text.c_str()),
                             length + 1);
    }
};

template <class T, class R>
class KEL_TIFFRationalSetter : public KEL_TIFFTagSetter<R, KEL_Vector<R> > {
    using Base = KEL_TIFFTagSetter<R, KEL_Vector<R> >;

public:
    using Base::Base;

    // `specified` stays behind: the file has no room for it.
    bool push_values(unsigned short tag, unsigned short type,
                     const KEL_Vector<R>& values) override {
        KEL_Vector<QVTIFF_Rational_T<T> > plain(this->manager);
        // Elements start as 0/1 and are all overwritten in the loop; an empty input passes with
        // size 0.
        if (!plain.resize(values.size(), QVTIFF_Rational_T<T>{0, 1}) ||
            plain.size() != values.size()) {
            this->manager.status(KEL_ERROR_NOT_ENOUGH_MEMORY,
                                 "KEL_TIFFRationalSetter::push_values()", __FILE__, __LINE__);
            return false;
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            plain[i] = QVTIFF_Rational_T<T>{values[i].numerator, values[i].denominator};
        }
        // A second setter on the same directory does the push, so a failure there is recorded
        // under the text of push_made_tag.
        return KEL_TIFFTagValueSetter<QVTIFF_Rational_T<T> >(this->manager, this->directory)
            .push_values(tag, type, plain);
    }
};

}  // namespace kel
