#pragma once

#include <cstdint>

#include "kel/src/core/colorvalue/public/kel_colorvalue.h"
#include "kel/src/framework/base/public/kel_object.h"
#include "kel/src/qvextension/mltimage/public/kel_mltattributes.h"
#include "kel/src/qvextension/mltimage/public/kel_mltiterator.h"
#include "kel/src/qvextension/mltimage/public/kel_mltnode.h"

namespace kel {

// A layered page: size, background colour, named page attributes and a layer tree whose root
// is the bottom layer.
class KEL_MLTImage : public KEL_Object, public KEL_MLTAttributes {
public:
    using ObjectVisitor = KEL_MLTImageObjectVisitor;
    using ConstObjectVisitor = KEL_MLTImageConstObjectVisitor;

    explicit KEL_MLTImage(KEL_Manager& manager);
    ~KEL_MLTImage() override = default;

    static KEL_MLTImage* create(KEL_Manager& manager, unsigned long width, unsigned long height,
                                const KEL_ColorValue& color);

    bool terminate() override;
    virtual bool initiate(unsigned long width, unsigned long height, const KEL_ColorValue& color);
    // A copy of size, background and layers (the layers read branches of the engines); the
    // page attributes stay here.
    virtual KEL_MLTImage* clone() const;

    // Set once, with a detached node.
    bool root(KEL_MLTNode* node);
    KEL_MLTNode* root() const { return root_; }
    std::uint64_t width() const { return width_; }
    std::uint64_t height() const { return height_; }
    const KEL_ColorValue& color() const { return color_; }
    // The background, replaced by a copy of color.
    bool color(const KEL_ColorValue& color) { return color_.copy_from(color); }

    // Every node, root first; true when every visit succeeded.
    bool accept(ObjectVisitor& visitor);
    bool accept(ConstObjectVisitor& visitor) const;
    KEL_MLTIterator begin() const;
    KEL_MLTIterator end() const { return KEL_MLTIterator::null_iterator_; }

private:
    KEL_MLTNode* root_ = nullptr;
    std::uint64_t width_ = 0;
    std::uint64_t height_ = 0;
    KEL_ColorValue color_;
};

}  // namespace kel
