// Fresh ids for records appended to a PC-fax file: the free ids of a kind as spans, the pairs of
// replaced entry ids, and the append of entries that hands them out.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Listernak/Listernak.h"

namespace Lstk {

class UnusedIds {
public:
    struct Span {
        std::uint16_t first;
        std::uint16_t length;
    };
    // The ids 1 to the limit that none of the used ids holds; a gap below a used id above the
    // limit is free all the same.
    UnusedIds(std::vector<std::uint16_t> used, std::uint16_t limit);

    bool Contains(std::uint16_t id) const;
    // The lowest free id, taken out; 0 when none is left.
    std::uint16_t Get();
    // Takes a free id out of its span.
    void Remove(std::uint16_t id);
    const std::vector<Span>& Spans() const { return spans_; }

private:
    std::vector<Span> spans_;
};

// (old id, new id) in the order the appended entries were given new ids.
using SubstitutedIds = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

namespace MyFaxArray {
// Appends copies of toAdd below the limit, giving each an id that is free; 0,
// LSTKERR_LIMIT_OVER (the entries before stay) or LSTKERR_DUPLICATE (an entry with the same
// name and fax number is already there).
std::uint32_t Append(std::vector<tag_LSTK_MYFAX>& entries, const std::vector<tag_LSTK_MYFAX>& toAdd,
                     std::int32_t limit, SubstitutedIds& substitutions);
}  // namespace MyFaxArray

// Appends copies of the groups below the limit with their members renamed by the substitutions
// and free ids of their own; 0 or LSTKERR_LIMIT_OVER.
std::uint32_t AppendMyFaxGroups(std::vector<tag_LSTK_MYFAX_GROUP>& groups,
                                const std::vector<tag_LSTK_MYFAX_GROUP>& toAdd, std::int32_t limit,
                                const SubstitutedIds& substitutions);

}  // namespace Lstk
