/*
 * Lets code act on a layer by its concrete kind without casts: a layer's accept takes a visitor
 * and the offsets, and the visitor has one method per kind. The bool result reports whether the
 * visit succeeded. A further layer kind needs a method in both interfaces, and then in each
 * concrete visitor.
 */
#pragma once

namespace kel {

// Forward declarations are enough for pointers, and they avoid an include cycle, since the layer
// headers reach this one through kel_mltdata.h.
class KEL_MLTMaskedColor;
class KEL_MLTMaskedImage;
class KEL_MLTUnmaskedColor;
class KEL_MLTUnmaskedImage;

// Visits of the four layer kinds, each with the layer's page offsets. Also reachable as
// KEL_MLTImage::ObjectVisitor and KEL_MLTImage::ConstObjectVisitor.
class KEL_MLTImageObjectVisitor {
public:
    virtual bool visit_masked_image(KEL_MLTMaskedImage* layer, long x, long y) = 0;
    virtual bool visit_masked_color(KEL_MLTMaskedColor* layer, long x, long y) = 0;
    virtual bool visit_unmasked_image(KEL_MLTUnmaskedImage* layer, long x, long y) = 0;
    virtual bool visit_unmasked_color(KEL_MLTUnmaskedColor* layer, long x, long y) = 0;
    virtual ~KEL_MLTImageObjectVisitor() = default;
};

// The same visits for walks over a const page, whose layers may be read but not changed.
class KEL_MLTImageConstObjectVisitor {
public:
    virtual bool visit_masked_image(const KEL_MLTMaskedImage* layer, long x, long y) = 0;
    virtual bool visit_masked_color(const KEL_MLTMaskedColor* layer, long x, long y) = 0;
    virtual bool visit_unmasked_image(const KEL_MLTUnmaskedImage* layer, long x, long y) = 0;
    virtual bool visit_unmasked_color(const KEL_MLTUnmaskedColor* layer, long x, long y) = 0;
    virtual ~KEL_MLTImageConstObjectVisitor() = default;
};

}  // namespace kel
