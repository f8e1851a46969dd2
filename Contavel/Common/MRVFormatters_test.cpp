// The three formatters, with ICU's character break iterator as the oracle of where a cut may
// fall, and the limiting formatter through a real text field.
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>
#include <set>

#include "Contavel/Common/MRVLimitingToDigitsFormatter.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVIntegerNumberFormatter.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter.h"
#include "platform/text/Text.h"
#include "platform/ui/controls/TextField.h"

namespace {

using Limiting = comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter;
using Integer = comKorvalenNdLoomfieldScannerMRVIntegerNumberFormatter;
using platform::ui::TextRange;

// UTF-16 offsets at which ICU lets a text be cut between user-perceived characters.
std::set<std::size_t> graphemeBoundaries(const std::string& text) {
    // ICU works on UTF-16, so the offsets collected here are units, not bytes of the argument.
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    // The root locale keeps the boundaries independent of the machine's language settings.
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    EXPECT_TRUE(U_SUCCESS(status));
    std::set<std::size_t> out;
    it->setText(unicode);
    // The first boundary is 0 and the last is the text's length, so cutting nothing and cutting
    // everything both count as allowed.
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) {
        out.insert(static_cast<std::size_t>(b));
    }
    return out;
}

// Whether `kept` is `source` with whole characters removed at one place.
bool removesWholeCharacters(const std::string& source, const std::string& kept) {
    // Length in bytes of the start that both texts share; the removed run cannot begin after it.
    std::size_t head = 0;
    while (head < kept.size() && kept[head] == source[head]) ++head;
    // Relies on kept being no longer than source, as the unsigned difference would wrap otherwise.
    const std::size_t removed = source.size() - kept.size();
    const auto bounds = graphemeBoundaries(source);
    // Turns a byte offset into a UTF-16 offset, to match the boundaries from ICU.
    const auto units = [&](std::size_t bytes) {
        return platform::text::utf16Length(source.substr(0, bytes));
    };
    // The removed run may start anywhere inside the common head; one placement must fit.
    for (std::size_t start = 0; start <= head; ++start) {
        // Start is at most the length of kept, so start plus removed stays within source and
        // substr cannot throw.
        if (source.substr(0, start) + source.substr(start + removed) != kept) continue;
        // Both ends of the removed run must be boundaries; one alone could still split a character
        // at the other end.
        if (bounds.count(units(start)) && bounds.count(units(start + removed))) return true;
    }
    return false;
}

// One edit as a text field would propose it, with the verdict, text and caret expected afterwards.
struct Typing {
    const char* what;
    int limit;
    std::string original;
    std::string proposed;
    TextRange selection;  // bytes of the proposed text
    bool accepted;
    std::string shown;  // the field's text afterwards
    std::size_t caret;  // bytes
};

// Runs each edit through the long form of the check, which may rewrite both the text and the
// selection it is given.
TEST(LimitingLengthFormatter, TypingAndPastingByWholeCharacters) {
    const std::string full64(64, 'x');
    // The limits count bytes here. In "aXYZbc" with limit 5 the surplus byte is taken before the
    // caret at 4, which leaves "aXYbc" with the caret at 3. The accented letter has 3 bytes, so
    // seven bytes cut to 4 lose one whole letter and its mark.
    const Typing cases[] = {
        {"a fitting edit", 5, "ab", "abc", {3, 0}, true, "abc", 3},
        {"a full field takes no more", 64, full64, full64 + "y", {65, 0}, false, full64 + "y", 65},
        {"a paste keeps what fits before the caret", 3, "ab", "abcde", {5, 0}, false, "abc", 3},
        {"the text after the caret stays", 5, "abc", "aXYZbc", {4, 0}, false, "aXYbc", 3},
        {"a combining mark goes with its letter",
         4,
         "a",
         "ae\u0301e\u0301",
         {7, 0},
         false,
         "ae\u0301",
         4},
        {"a surrogate pair goes whole", 5, "a", "a😀😀", {9, 0}, false, "a😀", 5},
        {"a selection shrinks first", 3, "ab", "abcd", {2, 2}, false, "abc", 3},
        {"no place to trim: cut at the end", 3, "", "abcdef", {0, 0}, false, "abc", 0},
    };
    for (const Typing& c : cases) {
        const Limiting formatter(c.limit, false);
        // Text and selection are passed by reference and may be changed, so each case works on
        // copies.
        std::string partial = c.proposed;
        TextRange selection = c.selection;
        std::string error;
        EXPECT_EQ(
            formatter
                .isPartialStringValid_proposedSelectedRange_originalString_originalSelectedRange_errorDescription(
                    partial, selection, c.original, {c.original.size(), 0}, &error),
            c.accepted)
            << c.what;
        // A field that was already full is refused without a rewrite, so the proposed text is
        // expected back unchanged there.
        EXPECT_EQ(partial, c.shown) << c.what;
        // The end of the selection serves for both forms: a plain caret has length 0, and the
        // selection that shrinks from 2 to 1 at location 2 ends at 3.
        EXPECT_EQ(selection.location + selection.length, c.caret) << c.what;
        if (partial != c.proposed) {
            EXPECT_TRUE(removesWholeCharacters(c.proposed, partial)) << c.what;
        }
        // No message is expected for an accepted edit or for a field that was full before it. Of
        // the refused cases only the one with 64 characters was full; the others were trimmed and
        // must say so.
        const bool silent = c.accepted || c.original.size() == static_cast<std::size_t>(c.limit);
        EXPECT_EQ(error.empty(), silent) << c.what;
        if (!silent) {
            EXPECT_EQ(error, "[isPartialStringValid] No more than " + std::to_string(c.limit) +
                                 " characters")
                << c.what;
        }
    }
}

// Covers finished texts, the short form of the check and the cutting done by validString.
TEST(LimitingLengthFormatter, FinishedTextShortFormAndValidString) {
    const Limiting five(5, false);
    std::string value, error;
    // A text of exactly the limit passes; one byte more is refused, with the calling method's name
    // in the message.
    EXPECT_TRUE(five.getObjectValue_forString_errorDescription(&value, "abcde", &error));
    EXPECT_EQ(value, "abcde");
    EXPECT_FALSE(five.getObjectValue_forString_errorDescription(&value, "abcdef", &error));
    EXPECT_EQ(error, "[getObjectValue] No more than 5 characters");

    std::optional<std::string> replacement;
    // The short form has no selection to go by, so it cuts at the end and hands the result over
    // through replacement.
    EXPECT_FALSE(five.isPartialStringValid_newEditingString_errorDescription("abcdefg",
                                                                             &replacement, &error));
    EXPECT_EQ(replacement, "abcde");
    EXPECT_EQ(error, "[isPartialStringValid] No more than 5 characters");

    struct Cut {
        int limit;
        bool units;
        std::string text;
        std::string kept;
    };
    // The flag switches the limit from bytes to UTF-16 units. The four Japanese characters take 12
    // bytes, so limit 10 keeps three of them, 9 bytes. The accented letter is 3 bytes but 2 units,
    // so limit 2 drops it when counting bytes and keeps it when counting units.
    for (const Cut& c : {Cut{10, false, "日本語テ", "日本語"}, Cut{3, false, "😀", ""},
                         Cut{2, false, "e\u0301", ""}, Cut{2, true, "e\u0301x", "e\u0301"},
                         Cut{3, true, "a😀b", "a😀"}, Cut{4, false, "", ""}}) {
        const Limiting formatter(c.limit, c.units);
        const std::string kept = formatter.validString(c.text);
        EXPECT_EQ(kept, c.kept) << c.text;
        // What is kept is the start of the text, so its length in units is the place of the cut
        // and must be one of ICU's boundaries.
        EXPECT_TRUE(graphemeBoundaries(c.text).count(platform::text::utf16Length(kept))) << c.text;
    }
    // No text at all is treated like the empty one.
    EXPECT_EQ(five.validString(std::nullopt), "");
}

TEST(LimitingLengthFormatter, ThroughATextField) {
    // Declared before the field that is given its address, so it is destroyed after it.
    const Limiting three(3, false);
    platform::ui::TextField field;
    field.setFormatter(&three);
    field.setText("ab");
    field.setCursorPosition(2);
    // The insertion proposes "abcde"; trimmed to three bytes it leaves "abc" with the cursor
    // behind the "c".
    field.insert("cde");
    EXPECT_EQ(field.text().toStdString(), "abc");
    EXPECT_EQ(field.cursorPosition(), 3);
    // The field is full now, so the edit is refused and the text stays.
    field.insert("z");
    EXPECT_EQ(field.text().toStdString(), "abc");
    field.setText("a");
    field.setCursorPosition(1);
    // The emoji takes four bytes and only two are free. It cannot be split, so nothing of it is
    // inserted.
    field.insert(QString::fromUtf8("😀"));
    EXPECT_EQ(field.text().toStdString(), "a");
}

// Checks partial input, finished input and display, which treat a text that is too long in
// different ways.
TEST(IntegerNumberFormatter, DigitsCountedInUnitsAndKeptAsText) {
    const Integer three(3);
    EXPECT_TRUE(three.allowEmpty());
    struct Partial {
        std::string text;
        bool valid;
    };
    // Only ASCII digits pass, so a space, a letter and Arabic-Indic digits are refused. The empty
    // text is valid because empty input is allowed by default.
    for (const Partial& c :
         {Partial{"12", true}, Partial{"123", true}, Partial{"1234", false}, Partial{"12a", false},
          Partial{"", true}, Partial{" 1", false}, Partial{"١٢", false}}) {
        std::string partial = c.text;
        TextRange selection{partial.size(), 0};
        EXPECT_EQ(
            three
                .isPartialStringValid_proposedSelectedRange_originalString_originalSelectedRange_errorDescription(
                    partial, selection, "", {}, nullptr),
            c.valid)
            << c.text;
        // Unlike the length formatter, this one refuses without rewriting the text.
        EXPECT_EQ(partial, c.text);
        EXPECT_EQ(
            three.isPartialStringValid_newEditingString_errorDescription(c.text, nullptr, nullptr),
            c.valid)
            << c.text;
    }
    // A known start value shows whether a call has written its result.
    std::string value = "before";
    // The leading zero must survive, so the value stays a text and is not turned into a number.
    EXPECT_TRUE(three.getObjectValue_forString_errorDescription(&value, "080", nullptr));
    EXPECT_EQ(value, "080");
    // A finished text that is too long is accepted and cut to three digits, although "1234" was
    // refused while typing.
    EXPECT_TRUE(three.getObjectValue_forString_errorDescription(&value, "12345", nullptr));
    EXPECT_EQ(value, "123");
    // An empty text succeeds but writes nothing, so the earlier value remains.
    value = "kept";
    EXPECT_TRUE(three.getObjectValue_forString_errorDescription(&value, "", nullptr));
    EXPECT_EQ(value, "kept");
    EXPECT_FALSE(three.getObjectValue_forString_errorDescription(&value, "ab", nullptr));

    // Three units of two-byte digits: byte counting would keep one.
    EXPECT_EQ(three.stringForObjectValue("١٢٣٤"), "١٢٣");
    EXPECT_EQ(three.stringForObjectValue("98765"), "987");
    EXPECT_TRUE(three.canConvertString("7"));
    // Empty text cannot be converted, even though this formatter allows it as input.
    EXPECT_FALSE(three.canConvertString(""));

    Integer strict(3);
    // With empty input disallowed, both the partial and the finished check must refuse it.
    strict.setAllowEmpty(false);
    EXPECT_FALSE(
        strict.isPartialStringValid_newEditingString_errorDescription("", nullptr, nullptr));
    EXPECT_FALSE(strict.getObjectValue_forString_errorDescription(&value, "", nullptr));
}

// Goes through digits, a space, a digit of another script and a letter; this formatter is given no
// length limit.
TEST(LimitingToDigitsFormatter, OnlyAsciiDigits) {
    const MRVLimitingToDigitsFormatter digits;
    std::string error;
    EXPECT_TRUE(digits.isPartialStringValid_newEditingString_errorDescription("", nullptr, &error));
    EXPECT_TRUE(digits.isPartialStringValid_newEditingString_errorDescription("0123456789", nullptr,
                                                                              &error));
    // Checked after two accepted texts, to show that success leaves the message untouched.
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(
        digits.isPartialStringValid_newEditingString_errorDescription("1 2", nullptr, &error));
    EXPECT_EQ(error, "Accepts only digits");
    // Cleared so that the next refusal has to write the message itself.
    error.clear();
    // A decimal digit in Unicode but not an ASCII one, so it is refused like the space.
    EXPECT_FALSE(
        digits.isPartialStringValid_newEditingString_errorDescription("١", nullptr, &error));
    EXPECT_EQ(error, "Accepts only digits");
    std::string value;
    EXPECT_TRUE(digits.getObjectValue_forString_errorDescription(&value, "42", &error));
    EXPECT_EQ(value, "42");
    // The finished text is checked as well as the typing: one letter after a digit is enough to
    // refuse it.
    EXPECT_FALSE(digits.getObjectValue_forString_errorDescription(&value, "4x", &error));
}

}  // namespace
