#pragma once

#include <string>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/base/public/kel_utility.h"
#include "kel/src/framework/container/public/kel_allocator.h"
#include "kel/src/framework/container/public/kel_containeroperation.h"

namespace kel {

// String of char or wchar_t in the manager's memory; failures as for KEL_Vector, and a
// failed assignment, append or resize keeps the old content.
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
    // A copy that cannot get its memory reports "KEL_BasicString<Ch>::assign()" and stays
    // empty; a failed copy assignment keeps the old text. Inside a container operation the
    // failure is that operation's (a map insert with a string key inserts nothing).
    KEL_BasicString(const KEL_BasicString& other)
        : KEL_Utility(other.manager()), text_(allocator_type(other.manager())) {
        copy_from(other);
    }
    KEL_BasicString& operator=(const KEL_BasicString& other) {
        if (this != &other) {
            copy_from(other);
        }
        return *this;
    }

    static KEL_BasicString* create(KEL_Manager& manager) {
        return kel_construct<KEL_BasicString>(manager);
    }

    // A null text empties the string.
    bool assign(const Ch* text) {
        if (text == nullptr) {
            text_.clear();
            return true;
        }
        return kel_container_step(manager(), "KEL_BasicString<Ch>::assign()", __FILE__, __LINE__,
                                  [&] { text_.assign(text); });
    }

    bool assign(const KEL_BasicString& other) {
        if (this == &other) {
            return true;
        }
        return kel_container_step(manager(), "KEL_BasicString<Ch>::assign()", __FILE__, __LINE__,
                                  [&] { text_.assign(other.text_.data(), other.text_.size()); });
    }

    // A null text appends nothing.
    bool append(const Ch* text) {
        return text == nullptr || append(text, std::char_traits<Ch>::length(text));
    }
    bool append(const Ch* text, size_type n) {
        return n == 0 || kel_container_step(manager(), "KEL_BasicString<Ch>::append()", __FILE__,
                                            __LINE__, [&] { text_.append(text, n); });
    }
    bool append(const KEL_BasicString& other) {
        // other may be this string: the standard append reads its source before freeing it.
        return append(other.text_.data(), other.text_.size());
    }

    // Pads with fill or cuts; true when the length is then count.
    bool resize(size_type count, Ch fill = Ch()) {
        return kel_container_step(manager(), "KEL_BasicString<Ch>::resize()", __FILE__, __LINE__,
                                  [&] { text_.resize(count, fill); });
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
    int compare(const KEL_BasicString& other) const { return text_.compare(other.text_); }
    // Character order, so that strings can key a KEL_Map.
    bool operator<(const KEL_BasicString& other) const { return text_ < other.text_; }
    bool operator==(const Ch* text) const { return text != nullptr && text_.compare(text) == 0; }
    bool operator==(const KEL_BasicString& other) const { return text_ == other.text_; }

private:
    void copy_from(const KEL_BasicString& other) {
        if (KEL_ContainerOperation::under_way()) {
            text_.assign(other.text_.data(), other.text_.size());  // the operation reports
        } else {
            assign(other);
        }
    }

    container_type text_;
};

}  // namespace kel
