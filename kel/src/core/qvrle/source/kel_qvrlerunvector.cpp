/*
 * Keeps one line of runs with a read cursor: put() appends, get() reads onwards, and the AND and
 * OR forms replace the contents. The two-argument forms clear this vector before reading their
 * operands, so the one-argument forms first copy it into a temporary.
 */
#include "kel/src/core/qvrle/public/kel_qvrlerunvector.h"

namespace kel {

bool KEL_QVRLERunVector::get(std::uint32_t& start, std::uint32_t& end) {
    if (cursor >= runs.size()) {
        return false;
    }
    start = runs[cursor].start;
    end = runs[cursor].end;
    ++cursor;
    return true;
}

bool KEL_QVRLERunVector::put(std::uint32_t start, std::uint32_t end) {
    return runs.push_back(KEL_QVRLERun(start, end));
}

bool KEL_QVRLERunVector::intersect(KEL_QVRLERunVector& a, KEL_QVRLERunVector& b) {
    // The operands' cursors are rewound as well, so a caller halfway through reading one starts
    // again.
    cursor = a.cursor = b.cursor = 0;
    runs.clear();
    return qvrle::intersect_runs(a.runs.data(), a.runs.size(), b.runs.data(), b.runs.size(),
                                 [this](std::uint32_t s, std::uint32_t e) { return put(s, e); });
}

bool KEL_QVRLERunVector::merge(KEL_QVRLERunVector& a, KEL_QVRLERunVector& b) {
    cursor = a.cursor = b.cursor = 0;
    runs.clear();
    return qvrle::merge_runs(a.runs.data(), a.runs.size(), b.runs.data(), b.runs.size(),
                             [this](std::uint32_t s, std::uint32_t e) { return put(s, e); });
}

bool KEL_QVRLERunVector::copy_into(KEL_QVRLERunVector& tmp) const {
    if (!tmp.runs.reserve(runs.size())) {
        return false;
    }
    for (const KEL_QVRLERun& run : runs) {
        // Cannot run out of room, since the reservation above covers every run.
        tmp.runs.push_back(run);
    }
    tmp.cursor = cursor;
    return true;
}

bool KEL_QVRLERunVector::intersect(KEL_QVRLERunVector& b) {
    KEL_QVRLERunVector tmp(manager());
    // If b is this vector, the copy serves as both operands, because the original is cleared.
    return copy_into(tmp) && intersect(tmp, &b == this ? tmp : b);
}

bool KEL_QVRLERunVector::merge(KEL_QVRLERunVector& b) {
    KEL_QVRLERunVector tmp(manager());
    return copy_into(tmp) && merge(tmp, &b == this ? tmp : b);
}

}  // namespace kel
