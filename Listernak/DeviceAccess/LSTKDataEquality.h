// Equality of record arrays, as the modification checks of the update operations use it.
// Arrays are equal when they hold equal records in the same order. Texts compare up to their
// terminators with the locale-aware comparison (no case folding: "Abc" differs from "abc",
// canonically equivalent forms are equal); group members compare as sorted id lists of at most
// the group's capacity, whatever the member count claims. A text the object runtime cannot take
// throws ErrorCodeException -108. Server passwords compare unit by unit.
#pragma once

#include <vector>

#include "Listernak/Listernak.h"

namespace Lstk {

// Defined for the PC-fax entry (every field but commMode), PC-fax group, fax (every field but
// flag), fax group, e-mail, e-mail group and server records; subject and body have none.
template <class Record>
bool IsEqual(const std::vector<Record>& a, const std::vector<Record>& b);

// The duplicate test of PC-fax appends: equal names and equal fax numbers, as texts compare.
bool SameNameAndFaxNumber(const tag_LSTK_MYFAX& a, const tag_LSTK_MYFAX& b);

}  // namespace Lstk
