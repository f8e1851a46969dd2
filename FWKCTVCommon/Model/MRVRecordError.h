// A failed field validation, as the editor shows it in an alert.
#pragma once

#include <optional>
#include <string>

inline constexpr char kContavelErrorDomain[] = "ContavelErrorDomain";

struct MRVRecordError {
    std::string domain = kContavelErrorDomain;
    int code = 1;
    std::string localizedDescription;
    std::optional<std::string> localizedRecoverySuggestion;
};

// Fills the slot when there is one; answers false so validators can return it.
inline bool failValidation(MRVRecordError* slot, std::string description,
                           std::optional<std::string> suggestion = std::nullopt) {
    if (slot != nullptr) {
        *slot = MRVRecordError{};
        slot->localizedDescription = std::move(description);
        slot->localizedRecoverySuggestion = std::move(suggestion);
    }
    return false;
}
