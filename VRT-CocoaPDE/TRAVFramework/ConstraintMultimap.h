// The PPD constraint table: for a choice that a UI constraint can forbid ("Option:Choice"), every
// choice that forbids it, as group, option and choice indices into the PPD's top-level groups.
// A hash multimap of our own so that a lookup hashes and compares the two halves of the key in
// place, without building the key text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trav {

struct x_constraints {
    std::uint16_t groupIndex = 0;
    std::uint16_t optionIndex = 0;
    std::uint16_t choiceIndex = 0;
    bool operator==(const x_constraints&) const = default;
};

// h = 5 × h + c over the key's bytes, each taken as a signed 8-bit value, in 64 bits.
struct constraintHash {
    std::uint64_t operator()(std::string_view key, std::uint64_t h = 0) const {
        for (char c : key) h = 5 * h + static_cast<std::uint64_t>(static_cast<std::int8_t>(c));
        return h;
    }
};

class ConstraintMultimap {
public:
    explicit ConstraintMultimap(std::size_t bucketHint = 100);

    // Keeps every pair, a repeated one too. May throw std::bad_alloc.
    void insert(std::string_view key, x_constraints value);
    void clear();
    std::size_t size() const { return nodes_.size(); }
    bool empty() const { return nodes_.empty(); }
    std::size_t bucketCount() const { return buckets_.size(); }

    // Calls f(value) for every value stored under "<option>:<choice>"; stops when f answers true
    // and answers whether it did.
    template <class F>
    bool anyValue(std::string_view option, std::string_view choice, F&& f) const {
        if (buckets_.empty()) return false;
        const std::uint64_t h =
            constraintHash{}(choice, constraintHash{}(":", constraintHash{}(option)));
        for (std::uint32_t at = buckets_[h % buckets_.size()]; at != kNone; at = nodes_[at].next) {
            const Node& node = nodes_[at];
            if (node.hash == h && isKey(node.key, option, choice) && f(node.value)) return true;
        }
        return false;
    }

    // Every (key, value) pair, in bucket order.
    template <class F>
    void forEach(F&& f) const {
        for (std::uint32_t head : buckets_) {
            for (std::uint32_t at = head; at != kNone; at = nodes_[at].next) {
                f(std::string_view(nodes_[at].key), nodes_[at].value);
            }
        }
    }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    struct Node {
        std::string key;
        std::uint64_t hash;
        x_constraints value;
        std::uint32_t next;
    };

    static bool isKey(const std::string& key, std::string_view option, std::string_view choice) {
        return key.size() == option.size() + 1 + choice.size() &&
               std::string_view(key).substr(0, option.size()) == option &&
               key[option.size()] == ':' &&
               std::string_view(key).substr(option.size() + 1) == choice;
    }
    void rehash(std::size_t bucketCount);

    std::vector<Node> nodes_;
    std::vector<std::uint32_t> buckets_;
};

}  // namespace trav
