#pragma once

namespace kel {

class KEL_MLTNode;

// Pre-order walk of the subtree under a start node, children in paint order.
class KEL_MLTIterator {
public:
    KEL_MLTIterator() = default;
    explicit KEL_MLTIterator(KEL_MLTNode* node) : start_(node), current_(node) {}
    KEL_MLTIterator(const KEL_MLTIterator&) = default;
    KEL_MLTIterator& operator=(const KEL_MLTIterator&) = default;

    KEL_MLTIterator& operator++();
    // The node operator++ would move to; when there is none this becomes the end iterator.
    KEL_MLTNode* next();

    KEL_MLTNode* operator*() const { return current_; }
    bool operator==(const KEL_MLTIterator& other) const {
        return start_ == other.start_ && current_ == other.current_;
    }
    bool operator!=(const KEL_MLTIterator& other) const { return !(*this == other); }

    static const KEL_MLTIterator null_iterator_;

private:
    KEL_MLTNode* start_ = nullptr;
    KEL_MLTNode* current_ = nullptr;
};

}  // namespace kel
