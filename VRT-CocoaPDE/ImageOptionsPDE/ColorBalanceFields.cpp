/*
 * Builds the constraint tables that tell each control of the colour balance window which others it
 * hides, disables or updates. MakeLists() computes null-terminated lists of pointers to control
 * tags at compile time, and the records defined further down refer to them. The fields and
 * steppers need one record each, so those are built on first use and handed out by range and
 * colour through two accessor functions. Two index orders occur: tag tables go by range then
 * colour, while the hide lists and the gradation map go by colour first.
 */
#include "VRT-CocoaPDE/ImageOptionsPDE/ColorBalanceFields.h"

#include <array>

namespace imageoptions {
namespace {

using trav::ControlIdList;

// Limits single characters only, not their order: "3-" consists of allowed characters and is
// refused later, when the formatter checks the whole text.
constexpr trav::InputFilterData kDensityCharacters{2, {{'-', '-'}, {'0', '3'}}};

// Each field and stepper, by range then colour, and each with its pair and the view.
struct DensityLists {
    // The six of a colour: its three fields, then its three steppers, then the end.
    std::array<std::array<const std::int32_t*, 2 * kBalanceRanges + 1>, kBalanceColours> ofColour{};
    // What each colour hides: the 18 of the three others, then the end.
    std::array<std::array<const std::int32_t*, 6 * (kBalanceColours - 1) + 1>, kBalanceColours>
        hidden{};
    // Partner, gradation view, end. The partner must stay first, because the controls look it up
    // as entry 0 of their update list.
    std::array<std::array<std::array<const std::int32_t*, 3>, kBalanceColours>, kBalanceRanges>
        fieldUpdates{}, stepperUpdates{};
    // Every control the check box disables, then the end.
    std::array<const std::int32_t*, 3 + 2 * kBalanceRanges + 24 + 1> disabled{};
};

constexpr DensityLists MakeLists() {
    DensityLists lists;
    for (int c = 0; c < kBalanceColours; ++c) {
        for (int r = 0; r < kBalanceRanges; ++r) {
            // For cyan (c = 1) and high (r = 2) this stores field 3521 in slot 2 and stepper 3621
            // in slot 5. Slot 6 is never written and stays null as the end mark.
            lists.ofColour[c][r] = &kDensityFieldTags[r][c];
            lists.ofColour[c][kBalanceRanges + r] = &kDensityStepperTags[r][c];
            lists.fieldUpdates[r][c] = {&kDensityStepperTags[r][c], &gClrBlncImgHviewID, nullptr};
            lists.stepperUpdates[r][c] = {&kDensityFieldTags[r][c], &gClrBlncImgHviewID, nullptr};
        }
    }
    // A separate pass, since it needs the finished lists of all four colours. For black it appends
    // cyan's six tags, then magenta's, then yellow's; n stops at 18 and slot 18 remains null.
    for (int c = 0; c < kBalanceColours; ++c) {
        int n = 0;
        for (int other = 0; other < kBalanceColours; ++other) {
            if (other == c) continue;
            for (int i = 0; i < 2 * kBalanceRanges; ++i)
                lists.hidden[c][n++] = lists.ofColour[other][i];
        }
    }
    // Fills 3 + 6 + 24 = 33 slots and leaves the last one null. The check box itself is not
    // listed, so it can be switched on again. A control added here needs a larger array too.
    int n = 0;
    lists.disabled[n++] = &gTrgtClrTitleID;
    lists.disabled[n++] = &gTrgtClrLboxID;
    lists.disabled[n++] = &gClrBlncImgHviewID;
    for (int r = 0; r < kBalanceRanges; ++r) {
        lists.disabled[n++] = &kDensityTitleTags[r];
        lists.disabled[n++] = &kDensityScopeTags[r];
    }
    for (int r = 0; r < kBalanceRanges; ++r) {
        for (int c = 0; c < kBalanceColours; ++c) {
            lists.disabled[n++] = &kDensityFieldTags[r][c];
            lists.disabled[n++] = &kDensityStepperTags[r][c];
        }
    }
    return lists;
}

// Has static storage, so the data() pointers taken from it below stay valid for the whole run.
constexpr DensityLists kLists = MakeLists();

// Indexed by the colour chosen in the popup, so the order must match kTargetColorItems and the
// last digit of the tags.
const ControlIdList kTargetHide[kBalanceColours] = {
    kLists.hidden[0].data(), kLists.hidden[1].data(), kLists.hidden[2].data(),
    kLists.hidden[3].data()};
const std::int32_t* const kViewOnly[] = {&gClrBlncImgHviewID, nullptr};
const ControlIdList kTargetUpdate[kBalanceColours] = {kViewOnly, kViewOnly, kViewOnly, kViewOnly};
// The disable list sits at index 0; index 1 has none.
const ControlIdList kAdjustDisable[] = {kLists.disabled.data(), nullptr};

// The one-list update tables of the fields and steppers (their value index is always 0), and
// their records, by range then colour.
struct PairConstraints {
    std::array<std::array<ControlIdList, 1>, kBalanceRanges * kBalanceColours> fieldTables{},
        stepperTables{};
    std::array<trav::ConstrainArray, kBalanceRanges * kBalanceColours> fields{}, steppers{};

    PairConstraints() {
        for (int r = 0; r < kBalanceRanges; ++r) {
            for (int c = 0; c < kBalanceColours; ++c) {
                // High magenta, r = 2 and c = 2, lands at 2 * 4 + 2 = 10. The two accessor
                // functions use the same formula and must change together with it.
                const int i = r * kBalanceColours + c;
                fieldTables[i] = {kLists.fieldUpdates[r][c].data()};
                stepperTables[i] = {kLists.stepperUpdates[r][c].data()};
                fields[i] = {{}, {}, fieldTables[i], {}};
                steppers[i] = {{}, {}, stepperTables[i], {}};
            }
        }
    }
};

// Built once, on the first call. Later calls return the same object, so record pointers given to
// controls remain valid.
const PairConstraints& Pairs() {
    static const PairConstraints pairs;
    return pairs;
}

// Both indices are tested separately because the flat index alone could hide a mistake: range 0
// with colour 4 gives 4, which is the slot of mid black.
bool InTable(int range, int colour) {
    return range >= 0 && range < kBalanceRanges && colour >= 0 && colour < kBalanceColours;
}

}  // namespace

const trav::TextEditIniData kDensityFieldIni = {{}, {}, 1, 2};
const trav::TextEditFilterData kDensityFieldFilter = {kDensityCharacters, kDensityCharacters,
                                                      "Message??"};
const trav::AccessInfo kDensityFieldAccess = {0, 0, nullptr, nullptr};
const trav::LittleArrayIniData kDensityStepperIni = {
    {0, 0, 0}, kDensityMinimum, kDensityMaximum, 1};
const trav::CheckBoxIniData kAdjustBalanceCheckBoxIni = {{0, 0, 0},
                                                         "Adjust Color Balance Check Box Text"};
const char* const kTargetColorItems[] = {"Target Color Black Text", "Target Color Cyan Text",
                                         "Target Color Magenta Text", "Target Color Yellow Text",
                                         nullptr};
const trav::ListCtrlIniData kTargetColorListIni = {{0, 0, 0}, kTargetColorItems};
const trav::AccessInfo kTargetColorListAccess = {
    0, 0, "com.korvalen.nd.kqm.printsettings.TargetColorLboxTicketKey", nullptr};
const trav::ConstrainArray kTargetColorListConstraints = {{}, kTargetHide, kTargetUpdate, {}};
const trav::ConstrainArray kAdjustBalanceConstraints = {kAdjustDisable, {}, {}, {}};

// Turns the order of the tag table round: entry [1][0] is the tag at [0][1], stepper 3601. The
// gradation view reads one row, the three ranges of the chosen colour.
const std::int32_t* const kGradationMap[kBalanceColours][kBalanceRanges] = {
    {&kDensityStepperTags[0][0], &kDensityStepperTags[1][0], &kDensityStepperTags[2][0]},
    {&kDensityStepperTags[0][1], &kDensityStepperTags[1][1], &kDensityStepperTags[2][1]},
    {&kDensityStepperTags[0][2], &kDensityStepperTags[1][2], &kDensityStepperTags[2][2]},
    {&kDensityStepperTags[0][3], &kDensityStepperTags[1][3], &kDensityStepperTags[2][3]}};

// Returns null for a range or colour outside the table, so callers must be ready for that.
const trav::ConstrainArray* DensityFieldConstraints(int range, int colour) {
    return InTable(range, colour) ? &Pairs().fields[range * kBalanceColours + colour] : nullptr;
}

const trav::ConstrainArray* DensityStepperConstraints(int range, int colour) {
    return InTable(range, colour) ? &Pairs().steppers[range * kBalanceColours + colour] : nullptr;
}

}  // namespace imageoptions
