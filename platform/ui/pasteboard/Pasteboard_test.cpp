/*
 * Exercises boards that have no store, so what is read back comes from the board's own memory. One
 * test walks a private board through declaring, filling and clearing; the other checks that the
 * general pasteboard is one shared object.
 */
#include "platform/ui/pasteboard/Pasteboard.h"

#include <gtest/gtest.h>

namespace {

using platform::PlistValue;
using platform::ui::Pasteboard;

const std::string kFax = "org.example.app.Pboard.DeviceFax";
const std::string kMyFax = "org.example.app.Pboard.MyFax";
const std::string kRows = "org.example.app.Pboard.ListViewIndexes";

TEST(PasteboardTest, DeclaredTypesCarryDataAndPropertyLists) {
    Pasteboard board;
    // The third entry repeats the first, so two types are expected back.
    const auto first = board.declareTypes_owner({kFax, kMyFax, kFax}, &board);
    EXPECT_EQ(board.types(), (std::vector<std::string>{kFax, kMyFax}));
    EXPECT_FALSE(board.availableTypeFromArray({kFax, kMyFax}));  // declared, not yet filled

    ASSERT_TRUE(board.setData_forType({1, 2, 3}, kMyFax));
    EXPECT_FALSE(board.setData_forType({9}, kRows));  // not declared
    EXPECT_EQ(board.dataForType(kMyFax), (Pasteboard::Data{1, 2, 3}));
    EXPECT_FALSE(board.dataForType(kRows));
    // kRows was refused and kFax is still unfilled, so the search goes on to the third type.
    EXPECT_EQ(board.availableTypeFromArray({kRows, kFax, kMyFax}), kMyFax);
    EXPECT_FALSE(board.propertyListForType(kMyFax));  // not a property list

    board.declareTypes_owner({kRows}, nullptr);
    // Only a later declaration is compared: filling a type does not raise the change count.
    EXPECT_GT(board.changeCount(), first);
    EXPECT_FALSE(board.dataForType(kMyFax));  // declaring empties the board
    const PlistValue rows = PlistValue::array({PlistValue::integer(0), PlistValue::integer(3)});
    ASSERT_TRUE(board.setPropertyList_forType(rows, kRows));
    EXPECT_EQ(board.propertyListForType(kRows), rows);

    board.clearContents();
    EXPECT_TRUE(board.types().empty());
    EXPECT_FALSE(board.availableTypeFromArray({kRows}));
}

TEST(PasteboardTest, GeneralPasteboardIsShared) {
    Pasteboard& general = Pasteboard::generalPasteboard();
    EXPECT_EQ(&general, &Pasteboard::generalPasteboard());
    general.declareTypes_owner({kFax}, nullptr);
    ASSERT_TRUE(general.setData_forType({7}, kFax));
    EXPECT_EQ(Pasteboard::generalPasteboard().dataForType(kFax), (Pasteboard::Data{7}));
    // The general board outlives the test, so it is left empty for the next user in this process.
    general.clearContents();
}

}  // namespace
