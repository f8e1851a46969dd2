#pragma once

#include "kel/src/framework/container/public/kel_basicstring.h"
#include "kel/src/framework/container/public/kel_map.h"
#include "kel/src/qvextension/mltimage/public/kel_mltattributevalue.h"

namespace kel {

// The named attributes of a layer or a page, ordered by name, one value per name; layers and
// pages offer these operations as their own. Failures are recorded under the owner's
// function name and source file.
class KEL_MLTAttributes {
public:
    using Map = KEL_Map<KEL_BasicString<char>, KEL_MLTAttributeValue>;

    KEL_MLTAttributes(KEL_Manager& manager, const char* function, const char* file)
        : map_(manager), null_value_(manager), function_(function), file_(file) {}

    // The stored value, or the empty value when the name is absent.
    const KEL_MLTAttributeValue& attribute(const KEL_BasicString<char>& name) const;
    // Replaces any value under the name by a copy of value.
    bool attribute(const KEL_BasicString<char>& name, const KEL_MLTAttributeValue& value);
    bool attribute(const KEL_BasicString<char>& name, KEL_MLTAttributeValue::Type type,
                   unsigned long length, const void* data);
    bool remove_attribute(const KEL_BasicString<char>& name);
    // Every entry of this set stored into other, in name order.
    bool copy_attributes_into(KEL_MLTAttributes& other) const;

    const Map& attributes() const { return map_; }

private:
    KEL_Manager& map_manager() const { return map_.manager(); }
    void refuse(unsigned int line) const;

    Map map_;
    KEL_MLTAttributeValue null_value_;
    const char* function_;
    const char* file_;
};

}  // namespace kel
