/*
 * Compares and sorts UTF-8 texts in the order of the default locale, ignoring case and reading
 * digit runs as numbers. The constructor sets up one ICU collator that compare and sort share; if
 * that fails, both fall back to code point order of the folded texts.
 */
#include "platform/text/LocalizedOrder.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace platform::text {

namespace {

// Folded first: some locales' orders (the POSIX one among them) rank case primarily.
icu::UnicodeString folded(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.foldCase();
    return unicode;
}

int sign(int value) { return (value > 0) - (value < 0); }

int compareFolded(const icu::Collator* collator, const icu::UnicodeString& x,
                  const icu::UnicodeString& y) {
    if (collator != nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result = collator->compare(x, y, status);
        if (U_SUCCESS(status)) return sign(result);
    }
    return sign(x.compareCodePointOrder(y));
}

}  // namespace

LocalizedStandardOrder::LocalizedStandardOrder() {
    UErrorCode status = U_ZERO_ERROR;
    collator_.reset(icu::Collator::createInstance(icu::Locale(), status));
    if (U_FAILURE(status) || !collator_) {
        collator_.reset();
        return;
    }
    // With numeric collation "file2" sorts before "file10". Secondary strength still tells accents
    // apart but not case. A failure in either attribute call stays in the status, so one check at
    // the end is enough.
    collator_->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    collator_->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    collator_->setStrength(icu::Collator::SECONDARY);
    if (U_FAILURE(status)) collator_.reset();
}

LocalizedStandardOrder::~LocalizedStandardOrder() = default;

int LocalizedStandardOrder::compare(std::string_view a, std::string_view b) const {
    return compareFolded(collator_.get(), folded(a), folded(b));
}

// Folds each text once instead of at every comparison. The sort is stable, so texts that compare
// equal, such as "A" and "a", keep their order.
void LocalizedStandardOrder::sort(std::vector<std::string>& texts) const {
    std::vector<std::pair<icu::UnicodeString, std::string>> keyed;
    keyed.reserve(texts.size());
    for (std::string& text : texts) keyed.emplace_back(folded(text), std::move(text));
    std::stable_sort(keyed.begin(), keyed.end(), [this](const auto& x, const auto& y) {
        return compareFolded(collator_.get(), x.first, y.first) < 0;
    });
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = std::move(keyed[i].second);
}

}  // namespace platform::text
