/*
 * Checks the error context, a plain integer: which numbers have a text, and that the first error
 * recorded is the one kept.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Jbf2Error, TextsOfTheNumbers) {
    struct Case {
        std::int32_t number;
        const char* text;
    };
    // The cases sit on both sides of each edge: 0 has no text and 1 has one, 23 has one and 24 has
    // none, and 999 has none while 1000 has one again.
    const Case cases[] = {{0, nullptr},
                          {1, "fatal error"},
                          {4, "unknown mmr mode"},
                          {6, "not a JBIG2 file"},
                          {16, "unexpected eof"},
                          {23, "too many export flags"},
                          {24, nullptr},
                          {999, nullptr},
                          {1000, "user defined error"}};
    for (const Case& c : cases) {
        JBF2Error context = c.number;
        const char* text = jbf2_error_string(&context);
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr) << c.number;
        } else {
            ASSERT_NE(text, nullptr) << c.number;
            EXPECT_EQ(std::string(text), c.text);
        }
    }
    EXPECT_EQ(std::string(jbf2_error_string(nullptr)), "fatal error");
}

TEST(Jbf2Error, FirstErrorWins) {
    // Starts from a value other than 0, so the check for 0 below shows that init wrote it.
    JBF2Error context = 77;
    jbf2_error_init(&context);
    EXPECT_EQ(jbf2_error_get(&context), 0);
    jbf2_error_set(&context, JBF2_ERROR_UNEXPECTED_EOF);
    jbf2_error_set(&context, JBF2_ERROR_OUT_OF_MEMORY);
    EXPECT_EQ(jbf2_error_get(&context), JBF2_ERROR_UNEXPECTED_EOF);
    EXPECT_EQ(jbf2_error_get(nullptr), 1);
    jbf2_error_set(nullptr, 3);
}

}  // namespace
