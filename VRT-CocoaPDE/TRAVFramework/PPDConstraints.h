// Filling the constraint table from a PPD's UI constraints, by four rules chosen by which
// choices a constraint names, and asking it whether a choice is forbidden by what is marked now.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "VRT-CocoaPDE/TRAVFramework/ConstraintMultimap.h"

struct ppd_file_s;

namespace trav {

// Each adds the entries of the PPD's constraint at `index` (nothing for a bad index); 0.
int xConst2Hash_O1C1O2C2(ppd_file_s* ppd, ConstraintMultimap* table, int index);
int xConst2Hash_O1C1O2(ppd_file_s* ppd, ConstraintMultimap* table, int index);
int xConst2Hash_O1O2C2(ppd_file_s* ppd, ConstraintMultimap* table, int index);
int xConst2Hash_O1O2(ppd_file_s* ppd, ConstraintMultimap* table, int index);

// Adds the entries of every constraint whose first or second option is one of the keywords
// (exact comparison), in file order, by the rule its choices select; 0. On running out of
// memory the table keeps what was added.
int SetXppdForKeywords(ppd_file_s* ppd, ConstraintMultimap* table,
                       std::span<const std::string> keywords);

// True when a choice that the table says forbids "<option>:<choice>" is marked in the PPD;
// entries naming no group, option or choice of this PPD are ignored.
bool IsPPDChoiceConflicted(ppd_file_s* ppd, const ConstraintMultimap* table,
                           std::string_view option, std::string_view choice);

// True when the table holds, under the key "<option>:<choice>", an entry designating in this
// PPD the option `option` with its choice `choice`.
bool IsChoiceListedUnderKey(ppd_file_s* ppd, const ConstraintMultimap* table, std::string_view key,
                            std::string_view option, std::string_view choice);

}  // namespace trav
