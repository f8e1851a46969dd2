/*
 * Appends fax entries and groups to lists already held, giving a record another id where its own
 * is not free. UnusedIds keeps the free ids as ascending, separate spans; both append functions
 * build one from the held records and claim an id from it for each record added.
 * MyFaxArray::Append must run first, because it fills the list of substituted ids by which
 * AppendMyFaxGroups corrects group members. Both stop at the first record refused and leave those
 * already added in place.
 */
#include "Listernak/DeviceAccess/GADFileIds.h"

#include <algorithm>
#include <string>

#include "Listernak/DeviceAccess/GADFile.h"
#include "Listernak/DeviceAccess/LSTKDataEquality.h"
#include "Listernak/DeviceAccess/LstkFrame.h"

namespace Lstk {
namespace {

constexpr std::int32_t kMaxId = 0xFFFF;

// A negative limit becomes 0 and a limit past the 16-bit id range becomes 0xFFFF.
std::uint16_t IdLimit(std::int32_t limit) {
    return static_cast<std::uint16_t>(std::clamp(limit, 0, kMaxId));
}

template <class Record>
std::vector<std::uint16_t> IdsOf(const std::vector<Record>& records) {
    std::vector<std::uint16_t> ids;
    ids.reserve(records.size());
    for (const Record& record : records) ids.push_back(record.id);
    return ids;
}

// The spans, five to a line, each "first (length)  ".
void LogSpans(const UnusedIds& free) {
    // Leaves before the text is built, which would be wasted work with debug logging off.
    if (!::LogUtils::IsLoggingEnable(kLogGADDebug)) return;
    std::string text = "\n";
    std::size_t inLine = 0;
    for (const UnusedIds::Span& span : free.Spans()) {
        char piece[32];
        std::snprintf(piece, sizeof piece, "%3d (%3d)  ", span.first, span.length);
        text += piece;
        if (++inLine == 5) {
            text += '\n';
            inLine = 0;
        }
    }
    if (inLine != 0) text += '\n';
    ::LogUtils::Log(kLogGADDebug, "%s", text.c_str());
}

// Keeps a free id, or hands out the lowest free one; answers the id the record ends with.
std::uint16_t ClaimId(UnusedIds& free, std::uint16_t id) {
    if (free.Contains(id)) {
        free.Remove(id);
        return id;
    }
    return free.Get();
}

}  // namespace

// Turns the gaps between sorted used ids into spans. Used {2, 3, 3, 7} with limit 10 gives 1 (1),
// 4 (3) and 8 (3). Repeated ids leave next unchanged, and so does 0, which is never free.
UnusedIds::UnusedIds(std::vector<std::uint16_t> used, std::uint16_t limit) {
    std::sort(used.begin(), used.end());
    std::uint32_t next = 1;  // the lowest id not yet covered
    for (const std::uint16_t id : used) {
        if (id > next)
            spans_.push_back(
                {static_cast<std::uint16_t>(next), static_cast<std::uint16_t>(id - next)});
        // 32 bits are needed because an id of 0xFFFF moves next to 0x10000.
        next = std::max<std::uint32_t>(next, std::uint32_t{id} + 1);
    }
    if (next <= limit)
        spans_.push_back(
            {static_cast<std::uint16_t>(next), static_cast<std::uint16_t>(limit - next + 1)});
}

bool UnusedIds::Contains(std::uint16_t id) const {
    return std::any_of(spans_.begin(), spans_.end(), [id](const Span& span) {
        return id >= span.first && std::uint32_t{id} < std::uint32_t{span.first} + span.length;
    });
}

// Answers 0 when nothing is free, which works as a signal because 0 is never in a span. Empty
// spans are erased at once, so the front one always has an id to give.
std::uint16_t UnusedIds::Get() {
    if (spans_.empty()) return 0;
    Span& lowest = spans_.front();
    const std::uint16_t id = lowest.first;
    ++lowest.first;
    if (--lowest.length == 0) spans_.erase(spans_.begin());
    return id;
}

// Taking an id from inside a span splits it: 5 out of 4 (3) leaves 4 (1) and 6 (1). The last id
// only shortens the span, and an id that is not free changes nothing.
void UnusedIds::Remove(std::uint16_t id) {
    for (auto span = spans_.begin(); span != spans_.end(); ++span) {
        const std::uint32_t end = std::uint32_t{span->first} + span->length;
        if (id < span->first || id >= end) continue;
        if (id == span->first) {
            ++span->first;
            if (--span->length == 0) spans_.erase(span);
            return;
        }
        const auto rest = static_cast<std::uint16_t>(end - id - 1);
        span->length = static_cast<std::uint16_t>(id - span->first);
        // The insertion may invalidate the iterator, so the loop must not go on after it.
        if (rest > 0) spans_.insert(span + 1, {static_cast<std::uint16_t>(id + 1), rest});
        return;
    }
}

std::uint32_t MyFaxArray::Append(std::vector<tag_LSTK_MYFAX>& entries,
                                 const std::vector<tag_LSTK_MYFAX>& toAdd, std::int32_t limit,
                                 SubstitutedIds& substitutions) {
    UnusedIds free(IdsOf(entries), IdLimit(limit));
    LogSpans(free);
    for (const tag_LSTK_MYFAX& entry : toAdd) {
        if (static_cast<std::int64_t>(entries.size()) >= limit) return LSTKERR_LIMIT_OVER;
        // Entries added earlier in this call are compared too, so a pair repeated within toAdd
        // stops at its second copy.
        const bool duplicate = std::any_of(entries.begin(), entries.end(), [&](const auto& held) {
            return SameNameAndFaxNumber(held, entry);
        });
        if (duplicate) return LSTKERR_DUPLICATE;
        entries.push_back(entry);
        const std::uint16_t id = ClaimId(free, entry.id);
        // With ids 1 and 2 held, an added entry with id 2 gets 3, and the pair (2, 3) is recorded
        // for the groups.
        if (id != entry.id) {
            entries.back().id = id;
            substitutions.emplace_back(entry.id, id);
            LSTK_LOG(kLogGADDebug, "MyFaxArray::Append: subst id. %3d -> %3d\n", entry.id, id);
        }
    }
    return LSTKERR_NOERR;
}

std::uint32_t AppendMyFaxGroups(std::vector<tag_LSTK_MYFAX_GROUP>& groups,
                                const std::vector<tag_LSTK_MYFAX_GROUP>& toAdd, std::int32_t limit,
                                const SubstitutedIds& substitutions) {
    UnusedIds free(IdsOf(groups), IdLimit(limit));
    for (const tag_LSTK_MYFAX_GROUP& group : toAdd) {
        if (static_cast<std::int64_t>(groups.size()) >= limit) return LSTKERR_LIMIT_OVER;
        tag_LSTK_MYFAX_GROUP& added = groups.emplace_back(group);
        // The stored count may exceed the array, so it is capped before it is used as an index
        // bound.
        const std::size_t members =
            std::min<std::size_t>(added.memberCount, std::size(added.memberIds));
        for (std::size_t i = 0; i < members; ++i) {
            // Each member is looked up once by its original id. With pairs (2, 3) and (3, 4),
            // member 2 becomes 3 and is not carried on to 4.
            const auto pair =
                std::find_if(substitutions.begin(), substitutions.end(),
                             [&](const auto& p) { return p.first == added.memberIds[i]; });
            if (pair != substitutions.end()) added.memberIds[i] = pair->second;
        }
        // Group ids are drawn from their own free list, so a group and an entry may share an id.
        added.id = ClaimId(free, added.id);
    }
    return LSTKERR_NOERR;
}

}  // namespace Lstk
