#pragma once

#include <cstdint>

namespace kel {

// An x and a y resolution in one unit, answered in any unit. Without a usable value the
// answer is 300 dots per inch.
class KEL_ResolutionInfo {
public:
    // Fixed 32-bit type: files may carry values outside the list.
    enum Unit : std::int32_t { unit_none = 0, dpi = 1, dpmm = 2, dpcm = 3, dpm = 4 };

    KEL_ResolutionInfo(double x, double y, Unit unit) : x_(x), y_(y), unit_(unit) {}
    virtual ~KEL_ResolutionInfo() = default;

    void set(double x, double y, Unit unit) {
        x_ = x;
        y_ = y;
        unit_ = unit;
    }

    double real_x() const { return x_; }
    double real_y() const { return y_; }
    Unit unit() const { return unit_; }

    double x() const { return convert_unit_to(x_, unit_); }
    double y() const { return convert_unit_to(y_, unit_); }
    double x(Unit to) const { return convert_unit_to(x_, to); }
    double y(Unit to) const { return convert_unit_to(y_, to); }

    // value, taken in this object's unit, expressed in `to`.
    double convert_unit_to(double value, Unit to) const;

    bool operator==(const KEL_ResolutionInfo& other) const;
    bool operator!=(const KEL_ResolutionInfo& other) const { return !(*this == other); }

private:
    double x_;
    double y_;
    Unit unit_;
};

}  // namespace kel
