#pragma once

#include "kel/src/framework/base/public/kel_object.h"
#include "kel/src/framework/base/public/kel_utility.h"
#include "kel/src/framework/io/public/kel_sharedpointer.h"

namespace kel {

class KEL_InputStorage;

// The quantisation and Huffman tables of an abbreviated table stream (a TIFF file's
// JPEGTables), for the image streams that leave them out.
class KEL_JPEGTableInfo : public KEL_Utility {
public:
    explicit KEL_JPEGTableInfo(KEL_Manager& manager) : KEL_Utility(manager) {}
    ~KEL_JPEGTableInfo() override = default;
    KEL_JPEGTableInfo(const KEL_JPEGTableInfo&) = delete;

    static KEL_JPEGTableInfo* create(KEL_Manager& manager) {
        return kel_construct<KEL_JPEGTableInfo>(manager);
    }

    // Reads the tables at the storage's position; on failure the object holds no tables and
    // the storage is back where it was.
    virtual bool load(KEL_InputStorage* storage);
    // Shares other's tables, releasing its own.
    bool copy_from(const KEL_JPEGTableInfo& other);

    // The shared table object (a KEL_JPEGTableInfoInternal), empty until loaded.
    const KEL_SharedPointer<KEL_Object>& internal() const { return internal_; }

private:
    KEL_SharedPointer<KEL_Object> internal_;
};

}  // namespace kel
