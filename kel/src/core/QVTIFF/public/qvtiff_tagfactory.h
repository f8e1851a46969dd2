#pragma once

#include "kel/src/core/QVTIFF/public/qvtiff_tag.h"

// Makes empty typed tags for a field type from its allocator.
class QVTIFF_TagFactory : public QVTIFF_Base {
public:
    explicit QVTIFF_TagFactory(QVTIFF_Allocator* allocator) : QVTIFF_Base(allocator) {}

    // Null for a type above 13 or when memory failed; the caller ends the tag with destroy().
    QVTIFF_Tag* create(unsigned short tag, unsigned short type) const;
};
