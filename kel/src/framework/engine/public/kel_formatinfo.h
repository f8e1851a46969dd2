#pragma once

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/utility/public/kel_resolutioninfo.h"

namespace kel {

class KEL_InputStorage;

// What a coded file says about its image: the header itself, plus the resolution. Each
// format's information class reads it with load_info().
class KEL_FormatInfo : public KEL_Header {
public:
    explicit KEL_FormatInfo(KEL_Manager& manager)
        : KEL_Header(manager), resolution_(0, 0, KEL_ResolutionInfo::dpi) {}
    ~KEL_FormatInfo() override = default;

    // A text describing the information.
    virtual const char* string() const = 0;
    virtual KEL_FormatInfo* entity() { return this; }
    virtual const KEL_ResolutionInfo& resolution_info() const { return resolution_; }
    // Reads the information from the storage's current position.
    virtual bool load_info(KEL_InputStorage* storage) = 0;

    // load_info() from an open storage; on failure the storage is moved back to where it was.
    bool load(KEL_InputStorage* storage);
    bool loaded() const { return loaded_; }

protected:
    KEL_ResolutionInfo& resolution() { return resolution_; }
    // For formats whose own loads do not pass through load().
    void loaded(bool value) { loaded_ = value; }

private:
    bool loaded_ = false;
    KEL_ResolutionInfo resolution_;
};

}  // namespace kel
