#pragma once

#include "kel/src/core/QVTIFF/public/qvtiff_allocator.h"
#include "kel/src/core/QVTIFF/public/qvtiff_status.h"

// Root of the library's classes: the allocator in use and the object's own status.
class QVTIFF_Base {
public:
    // A null allocator selects the built-in default one.
    explicit QVTIFF_Base(QVTIFF_Allocator* allocator) : given_allocator_(allocator) {}
    virtual ~QVTIFF_Base() = default;
    QVTIFF_Base(const QVTIFF_Base&) = delete;
    QVTIFF_Base& operator=(const QVTIFF_Base&) = delete;

    const QVTIFF_Status& status() const { return status_; }
    void set_status(QVTIFF_Status status) { status_ = status; }

    QVTIFF_Allocator* allocator() {
        return given_allocator_ != nullptr ? given_allocator_ : &default_allocator_;
    }
    // The allocator as given, null for the built-in one: what objects made on this object's
    // behalf record, so that they never point into this object.
    QVTIFF_Allocator* given_allocator() const { return given_allocator_; }

private:
    QVTIFF_Allocator* given_allocator_;
    QVTIFF_DefaultAllocator default_allocator_;
    QVTIFF_Status status_;
};
