/*
 * Keeps one error number per context, where 0 means no error and the first error recorded stays
 * until the context is initialised again, and turns that number into text.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_error.h"

#include <array>

namespace {

// Indexed by error number, so the order must not change; entry 0 is null because success has no
// text.
constexpr std::array<const char*, 24> texts = {
    nullptr,
    "fatal error",
    "cannot putback",
    "unknown operator",
    "unknown mmr mode",
    "mmr lacks eof",
    "not a JBIG2 file",
    "bad table",
    "out of memory",
    "unknown page height",
    "invalid depth",
    "unknown segment type",
    "bad reference count",
    "invalid reference",
    "not implemented",
    "unknown extension",
    "unexpected eof",
    "page not found",
    "segment not found",
    "reference not found",
    "symbol not found",
    "pattern not found",
    "bitmap overrun",
    "too many export flags",
};

}  // namespace

void jbf2_error_init(JBF2Error* context) noexcept {
    if (context != nullptr) {
        *context = 0;
    }
}

// A missing context reads as a fatal error, never as success.
std::int32_t jbf2_error_get(const JBF2Error* context) noexcept {
    return context == nullptr ? JBF2_ERROR_FATAL : *context;
}

// Later errors are dropped, so the context keeps the first cause.
void jbf2_error_set(JBF2Error* context, std::int32_t n) noexcept {
    if (context != nullptr && *context == 0) {
        *context = n;
    }
}

const char* jbf2_error_string(const JBF2Error* context) noexcept {
    const std::int32_t n = jbf2_error_get(context);
    if (n > 999) {
        return "user defined error";
    }
    // Negative numbers and 24 to 999 have no text, so callers must expect null.
    if (n < 0 || static_cast<std::size_t>(n) >= texts.size()) {
        return nullptr;
    }
    return texts[static_cast<std::size_t>(n)];
}
