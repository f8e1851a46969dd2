#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_object.h"
#include "kel/src/qvextension/mltimage/public/kel_mltattributes.h"
#include "kel/src/qvextension/mltimage/public/kel_mltvisitor.h"

namespace kel {

class KEL_Engine;

// The base of every layer: a rectangle relative to the parent layer's start, named attributes
// and a visible flag. Layers describe only; the engines they name stay the job's.
class KEL_MLTData : public KEL_Object, public KEL_MLTAttributes {
public:
    // Inclusive bounds in page pixels; a default region is the 1 x 1 rectangle at 0, 0.
    struct Region {
        bool empty = false;
        std::int64_t x_start = 0;
        std::int64_t x_end = 0;
        std::int64_t y_start = 0;
        std::int64_t y_end = 0;

        std::int64_t x_offset() const { return x_start; }
        std::int64_t y_offset() const { return y_start; }
        // Moves the region, keeping its size.
        void x_offset(std::int64_t x) {
            x_end += x - x_start;
            x_start = x;
        }
        void y_offset(std::int64_t y) {
            y_end += y - y_start;
            y_start = y;
        }
        std::int64_t width() const { return empty ? 0 : x_end - x_start + 1; }
        std::int64_t height() const { return empty ? 0 : y_end - y_start + 1; }
        bool is_valid() const {
            return !empty && x_end - x_start + 1 > 0 && y_end - y_start + 1 > 0;
        }
    };

    explicit KEL_MLTData(KEL_Manager& manager);
    ~KEL_MLTData() override = default;

    virtual KEL_MLTData* clone() = 0;
    virtual bool accept(KEL_MLTImageObjectVisitor& visitor, long x, long y) = 0;
    virtual bool accept(KEL_MLTImageConstObjectVisitor& visitor, long x, long y) const = 0;
    virtual bool initiate(const Region& region);

    const Region& region() const { return region_; }
    bool region(const Region& region);
    bool visible() const { return visible_; }
    void visible(bool value) { visible_ = value; }

protected:
    // Gives copy this layer's attributes and visible flag; destroys copy on failure.
    KEL_MLTData* finish_clone(KEL_MLTData* copy) const;
    // Two pass-through engines over engine: the first replaces engine here, the second is the
    // copy's. False (engine kept) when the branch cannot be made.
    static bool branch_engine(KEL_Engine*& engine, KEL_Engine*& copy);

private:
    Region region_;
    bool visible_ = true;
};

}  // namespace kel
