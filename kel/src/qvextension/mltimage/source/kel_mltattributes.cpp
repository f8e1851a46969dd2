/*
 * Keeps named values in a map and reports refused input through the manager's status. The overload
 * taking raw data builds a value and hands it to the one taking a value, which
 * copy_attributes_into also uses for each entry, so every store passes the same checks.
 */
#include "kel/src/qvextension/mltimage/public/kel_mltattributes.h"

#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

void KEL_MLTAttributes::refuse(unsigned int line) const {
    map_manager().status(KEL_ERROR_INVALID_PARAM, function_, file_, line);
}

// An empty name is recorded as an error, while an absent one quietly gives the empty value. The
// reference points into this object and must not be kept past a change to that entry.
const KEL_MLTAttributeValue& KEL_MLTAttributes::attribute(const KEL_BasicString<char>& name) const {
    if (name.empty()) {
        refuse(__LINE__);
        return null_value_;
    }
    const auto at = map_.find(name);
    return at == map_.end() ? null_value_ : at->second;
}

bool KEL_MLTAttributes::attribute(const KEL_BasicString<char>& name,
                                  const KEL_MLTAttributeValue& value) {
    if (name.empty() || !value.is_valid()) {
        refuse(__LINE__);
        return false;
    }
    // Inserting into a map does not overwrite an existing key, so the old entry has to go first.
    map_.erase(name);
    if ((map_manager().status().code() & KEL_ERROR) != 0) {
        return false;
    }
    const bool inserted = map_.insert(name, value).second;
    // The value's copy constructor cannot return a failure, so the manager's status is checked as
    // well as the insertion.
    return inserted && (map_manager().status().code() & KEL_ERROR) == 0;
}

bool KEL_MLTAttributes::attribute(const KEL_BasicString<char>& name,
                                  KEL_MLTAttributeValue::Type type, unsigned long length,
                                  const void* data) {
    KEL_MLTAttributeValue value(map_manager());
    return value.set(type, length, data) && attribute(name, value);
}

bool KEL_MLTAttributes::remove_attribute(const KEL_BasicString<char>& name) {
    // Unlike a lookup, removing an absent name counts as an error.
    if (name.empty() || map_.erase(name) == 0) {
        refuse(__LINE__);
        return false;
    }
    return true;
}

bool KEL_MLTAttributes::copy_attributes_into(KEL_MLTAttributes& other) const {
    // Stops at the first value that is refused; entries stored before it stay in other.
    for (const auto& [name, value] : map_) {
        if (!other.attribute(name, value)) {
            return false;
        }
    }
    return true;
}

}  // namespace kel
