/*
 * Models a layer that fills its region with one colour. create() runs the two-step construction,
 * in which initiate() lets the base take the region first and then checks and copies the colour.
 * clone() sends the layer's own region and colour through create() again, so a copy meets the same
 * checks as a new layer.
 */
#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedcolor.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

KEL_MLTUnmaskedColor* KEL_MLTUnmaskedColor::create(KEL_Manager& manager, const Region& region,
                                                   const KEL_ColorValue& color) {
    return KEL_ObjectCreator<KEL_MLTUnmaskedColor>::create(manager, region, color);
}

bool KEL_MLTUnmaskedColor::initiate(const Region& region, const KEL_ColorValue& color) {
    if (!KEL_MLTData::initiate(region)) {
        return false;
    }
    // Checked before color_ is touched, so a refused colour leaves the member as it was.
    if (!color.is_valid()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MLTUnmaskedColor::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    // Copying can fail too, and its result decides the whole initiation.
    return color_.copy_from(color);
}

KEL_MLTData* KEL_MLTUnmaskedColor::clone() {
    return finish_clone(create(manager(), region(), color_));
}

bool KEL_MLTUnmaskedColor::accept(KEL_MLTImageObjectVisitor& visitor, long x, long y) {
    return visitor.visit_unmasked_color(this, x, y);
}

bool KEL_MLTUnmaskedColor::accept(KEL_MLTImageConstObjectVisitor& visitor, long x, long y) const {
    return visitor.visit_unmasked_color(this, x, y);
}

}  // namespace kel
