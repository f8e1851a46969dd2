// Comparing and searching strings: literal, case-insensitive (ICU case folding), non-literal
// (canonical equivalence through NFD) and localized (ICU collation in the current locale).
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/cf/CFStringObject.h"

namespace {

// Copies the units, so later folding and normalizing leave the string object's text alone.
icu::UnicodeString unicode(std::u16string_view units) {
    return icu::UnicodeString(units.data(), static_cast<int32_t>(units.size()));
}

// Reduces any signed result to the three CF values, whatever its size: -7 becomes
// kCFCompareLessThan.
CFComparisonResult sign(int value) {
    return value < 0 ? kCFCompareLessThan : value > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

CFComparisonResult collate(const icu::UnicodeString& a, const icu::UnicodeString& b,
                           bool caseInsensitive) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(), status));
    // Without a collator the order falls back to code points. That differs from unit order for
    // surrogates: U+1F600 sorts after U+FF5E although its first unit, 0xD83D, is smaller.
    if (U_FAILURE(status) || !collator) return sign(a.compareCodePointOrder(b));
    // With normalization on, canonically equivalent spellings collate as equal even when the input
    // is not normalized.
    collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    // Secondary strength still tells accents apart but ignores case, which is a tertiary
    // difference.
    collator->setStrength(caseInsensitive ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
    const UCollationResult result = collator->compare(a, b, status);
    // ICU calls do nothing once status holds an error, so this one check also catches a failure
    // from setAttribute above.
    if (U_FAILURE(status)) return sign(a.compareCodePointOrder(b));
    return sign(result);
}

CFComparisonResult compareUnits(std::u16string_view a, std::u16string_view b,
                                CFStringCompareFlags options) {
    const bool caseInsensitive = (options & kCFCompareCaseInsensitive) != 0;
    icu::UnicodeString x = unicode(a), y = unicode(b);
    // Localized comparison is decided first and returns, so kCFCompareNonliteral has no effect
    // beside it; the collator handles equivalence itself.
    if ((options & kCFCompareLocalized) != 0) {
        // Folded first: some locales' orders (the POSIX one among them) rank case primarily.
        if (caseInsensitive) {
            x.foldCase();
            y.foldCase();
        }
        return collate(x, y, caseInsensitive);
    }
    if ((options & kCFCompareNonliteral) != 0) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        if (U_SUCCESS(status)) {
            // Both sides are decomposed, so é as U+00E9 and as e plus U+0301 become the same two
            // units and compare equal.
            x = nfd->normalize(x, status);
            y = nfd->normalize(y, status);
        }
    }
    // Full case folding can change lengths, so "ß" equals "ss" here.
    if (caseInsensitive) return sign(x.caseCompare(y, U_FOLD_CASE_DEFAULT));
    return sign(x.compare(y));
}

// The first (or with kCFCompareBackwards the last) place where `search` matches.
CFRange findUnits(std::u16string_view text, std::u16string_view search,
                  CFStringCompareFlags options) {
    // An empty search finds nothing. The size test also keeps the subtraction below from wrapping.
    if (search.empty() || search.size() > text.size()) return CFRangeMake(kCFNotFound, 0);
    const std::size_t last = text.size() - search.size();
    const bool backwards = (options & kCFCompareBackwards) != 0;
    const bool anchored = (options & kCFCompareAnchored) != 0;
    const CFStringCompareFlags matchOptions =
        options & (kCFCompareCaseInsensitive | kCFCompareNonliteral | kCFCompareLocalized);
    for (std::size_t k = 0; k <= last; ++k) {
        // With 10 units of text and 3 of search, last is 7: forwards tries 0 to 7, backwards 7 to
        // 0. An anchored search stops after its first try, so it tests only place 0, or only place
        // 7 when backwards.
        const std::size_t at = backwards ? last - k : k;
        if (compareUnits(text.substr(at, search.size()), search, matchOptions) ==
            kCFCompareEqualTo) {
            return CFRangeMake(static_cast<CFIndex>(at), static_cast<CFIndex>(search.size()));
        }
        if (anchored) break;
    }
    return CFRangeMake(kCFNotFound, 0);
}

// Keeps the same rule as validRange in CFString.cpp, which is local to that file; change both
// together.
bool inside(const CFStringObject& s, CFRange range) {
    return range.location >= 0 && range.length >= 0 &&
           static_cast<std::size_t>(range.location) <= s.text.size() &&
           static_cast<std::size_t>(range.length) <= s.text.size() - range.location;
}

}  // namespace

using cfimpl::guarded;

extern "C" {

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFStringCompareFlags options) {
    // A null a has length 0 here and is then turned away by CFStringCompareWithOptions.
    return CFStringCompareWithOptions(a, b, CFRangeMake(0, CFStringGetLength(a)), options);
}

CFComparisonResult CFStringCompareWithOptions(CFStringRef a, CFStringRef b, CFRange rangeOfA,
                                              CFStringCompareFlags options) {
    const CFStringObject* x = cfimpl::string(a);
    const CFStringObject* y = cfimpl::string(b);
    // Null strings and bad ranges also answer kCFCompareLessThan, so that result alone does not
    // prove an order. The range limits only a; b is compared whole.
    if (x == nullptr || y == nullptr || !inside(*x, rangeOfA)) return kCFCompareLessThan;
    return guarded(kCFCompareLessThan, [&] {
        return compareUnits(std::u16string_view(x->text).substr(rangeOfA.location, rangeOfA.length),
                            y->text, options);
    });
}

Boolean CFStringHasPrefix(CFStringRef string, CFStringRef prefix) {
    const CFStringObject* s = cfimpl::string(string);
    const CFStringObject* p = cfimpl::string(prefix);
    // Compares exact units, without case folding or normalization. An empty prefix matches,
    // whereas CFStringFind reports an empty search as not found.
    return s != nullptr && p != nullptr && s->text.starts_with(p->text);
}

Boolean CFStringHasSuffix(CFStringRef string, CFStringRef suffix) {
    const CFStringObject* s = cfimpl::string(string);
    const CFStringObject* p = cfimpl::string(suffix);
    return s != nullptr && p != nullptr && s->text.ends_with(p->text);
}

CFRange CFStringFind(CFStringRef string, CFStringRef search, CFStringCompareFlags options) {
    const CFStringObject* s = cfimpl::string(string);
    const CFStringObject* f = cfimpl::string(search);
    if (s == nullptr || f == nullptr) return CFRangeMake(kCFNotFound, 0);
    return guarded(CFRangeMake(kCFNotFound, 0), [&] { return findUnits(s->text, f->text, options); });
}

CFIndex CFStringFindAndReplace(CFMutableStringRef string, CFStringRef search,
                               CFStringRef replacement, CFRange range,
                               CFStringCompareFlags options) {
    CFStringObject* s = cfimpl::mutableString(string);
    const CFStringObject* f = cfimpl::string(search);
    const CFStringObject* r = cfimpl::string(replacement);
    if (s == nullptr || f == nullptr || r == nullptr || !inside(*s, range)) return 0;
    return guarded<CFIndex>(0, [&] {
        // Built aside and swapped in, so a failure leaves the string as it was.
        const std::u16string_view text(s->text);
        std::u16string result(text.substr(0, range.location));
        std::size_t at = range.location;
        const std::size_t end = range.location + range.length;
        CFIndex count = 0;
        // Direction and anchoring are dropped, so the scan runs left to right through the whole
        // range.
        const CFStringCompareFlags forward = options & ~static_cast<CFStringCompareFlags>(
                                                           kCFCompareBackwards | kCFCompareAnchored);
        while (at < end) {
            const CFRange hit = findUnits(text.substr(at, end - at), f->text, forward);
            if (hit.location == kCFNotFound) break;
            result.append(text.substr(at, hit.location));
            result.append(r->text);
            // The hit is relative to at. Stepping past it keeps matches from overlapping and never
            // rescans replaced text, so turning "a" into "aa" ends. Replacing "an" with "o" in
            // "banana" moves at from 0 to 3 to 5 and gives "booa", count 2.
            at += hit.location + hit.length;
            ++count;
        }
        // Adds what is left of the range together with the text after it.
        result.append(text.substr(at));
        s->text.swap(result);
        return count;
    });
}

}  // extern "C"
