#pragma once

#include <string>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/base/public/kel_utility.h"
#include "kel/src/framework/container/public/kel_allocator.h"

namespace kel {

// String of char or wchar_t in the manager's memory; failures as for KEL_Vector, and a
// failed assignment keeps the old content.
template <class Ch>
class KEL_BasicString : public KEL_Utility {
public:
    using allocator_type = KEL_Allocator<Ch>;
    using container_type = std::basic_string<Ch, std::char_traits<Ch>, allocator_type>;
    using size_type = typename container_type::size_type;
    static constexpr size_type npos = container_type::npos;

    explicit KEL_BasicString(KEL_Manager& manager) noexcept
        : KEL_Utility(manager), text_(allocator_type(manager)) {}
    KEL_BasicString(KEL_BasicString&& other) noexcept
        : KEL_Utility(other.manager()), text_(std::move(other.text_)) {}
    KEL_BasicString& operator=(KEL_BasicString&& other) noexcept {
        text_ = std::move(other.text_);
        return *this;
    }
    KEL_BasicString(const KEL_BasicString&) = delete;
    KEL_BasicString& operator=(const KEL_BasicString&) = delete;

    static KEL_BasicString* create(KEL_Manager& manager) {
        return kel_construct<KEL_BasicString>(manager);
    }

    // A null text empties the string.
    bool assign(const Ch* text) {
        if (text == nullptr) {
            text_.clear();
            return true;
        }
        try {
            text_.assign(text);
            return true;
        } catch (...) {
            manager().status(KEL_ERROR, "KEL_BasicString<Ch>::assign()", __FILE__, __LINE__);
            return false;
        }
    }

    bool assign(const KEL_BasicString& other) {
        if (this == &other) {
            return true;
        }
        try {
            text_.assign(other.text_.data(), other.text_.size());
            return true;
        } catch (...) {
            manager().status(KEL_ERROR, "KEL_BasicString<Ch>::assign()", __FILE__, __LINE__);
            return false;
        }
    }

    // Removes min(n, size() - pos) characters at pos; a position past the end is refused.
    bool erase(size_type pos = 0, size_type n = npos) {
        if (pos > text_.size()) {
            manager().status(KEL_ERROR, "KEL_BasicString<Ch>::erase()", __FILE__, __LINE__);
            return false;
        }
        text_.erase(pos, n);
        return true;
    }

    const Ch* c_str() const noexcept { return text_.c_str(); }
    const Ch* data() const noexcept { return text_.data(); }
    size_type size() const noexcept { return text_.size(); }
    size_type length() const noexcept { return text_.length(); }
    bool empty() const noexcept { return text_.empty(); }
    Ch operator[](size_type i) const { return text_[i]; }
    void clear() noexcept { text_.clear(); }
    int compare(const Ch* text) const { return text_.compare(text); }
    bool operator==(const Ch* text) const { return text != nullptr && text_.compare(text) == 0; }
    bool operator==(const KEL_BasicString& other) const { return text_ == other.text_; }

private:
    container_type text_;
};

}  // namespace kel
