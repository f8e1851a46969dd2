/*
 * Drives CheckModification through a table of old, new and current data sets, with a scripted user
 * answering the overwrite question. Each row changes at most one record kind per side and states
 * the expected status, parts and number of alerts. The rows cover changes on one side, conflicts
 * within a part, changes in different parts, the missing flag and both modes.
 */
#include "Listernak/DeviceAccess/CheckModification.h"

#include <gtest/gtest.h>

#include "Listernak/DeviceAccess/LstkAlert.h"
#include "Listernak/DeviceAccess/testing/LstkRecords.h"
#include "platform/ui/testing/ScriptedUser.h"

namespace {

using platform::ui::testing::ScriptedUser;

// Sets that differ from the base in one kind each.
LSTKDATA With(void (*change)(LSTKDATA&)) {
    // A null change leaves the set equal to the default-built old data, meaning that side changed
    // nothing.
    LSTKDATA data;
    if (change != nullptr) change(data);
    return data;
}
void Faxes(LSTKDATA& d) { d.Records<tag_LSTK_FAX>() = {lstktest::FaxRecord(1, u"A", u"1")}; }
// A single default record is enough to differ from the empty base, as only equality is tested.
void FaxGroups(LSTKDATA& d) { d.Records<tag_LSTK_FAX_GROUP>().resize(1); }
void Mails(LSTKDATA& d) { d.Records<tag_LSTK_EMAIL>().resize(1); }
void Servers(LSTKDATA& d) { d.Records<tag_LSTK_SERVERADDRESS>().resize(1); }
// Subjects are not among the kinds compared, so this change must leave all parts false.
void Subject(LSTKDATA& d) { d.Records<tag_LSTK_EMAIL_SUBJECT>().resize(1); }
void MyFax(LSTKDATA& d) { d.Records<tag_LSTK_MYFAX>().resize(1); }
void MyFaxGroups(LSTKDATA& d) { d.Records<tag_LSTK_MYFAX_GROUP>().resize(1); }

TEST(CheckModificationTest, PartsConflictsAndTheQuestion) {
    const struct {
        const char* what;
        void (*newChange)(LSTKDATA&);
        void (*currentChange)(LSTKDATA&);
        bool pcFax;
        std::uint32_t flags;
        // Also fixes the expected alert count below: one when a button is given, none when null.
        const char* answer;  // the scripted button, null when no alert is due
        std::uint32_t status;
        Lstk::ModifiedParts parts;
    } cases[] = {
        {"nothing changed", nullptr, Faxes, false, 0x20, nullptr, 0, {}},
        {"subject only", Subject, nullptr, false, 0x20, nullptr, 0, {}},
        {"fax, no conflict", Faxes, nullptr, false, 0x20, nullptr, 0, {true, false, false}},
        {"fax vs groups, cancel",
         Faxes,
         FaxGroups,
         false,
         0x20,
         "IDCANCEL",
         LSTKERR_CANCEL,
         {true, false, false}},
        {"fax vs groups, OK", Faxes, FaxGroups, false, 0x20, "IDOK", 0, {true, false, false}},
        {"fax vs groups, no flag", Faxes, FaxGroups, false, 0, nullptr, 0, {true, false, false}},
        {"e-mail vs server only", Mails, Servers, false, 0x20, nullptr, 0, {false, true, false}},
        {"server conflict",
         Servers,
         Servers,
         false,
         0x20,
         "IDCANCEL",
         LSTKERR_CANCEL,
         {false, false, true}},
        {"device kinds in PC-fax mode", Faxes, Faxes, true, 0x20, nullptr, 0, {}},
        {"PC-fax conflict",
         MyFax,
         MyFaxGroups,
         true,
         0x20,
         "IDCANCEL",
         LSTKERR_CANCEL,
         {true, false, false}},
    };
    for (const auto& c : cases) {
        const LSTKDATA oldData;
        const LSTKDATA newData = With(c.newChange);
        const LSTKDATA current = With(c.currentChange);
        // A new user for each row, so alerts from one case are not counted in the next.
        ScriptedUser user;
        // Queued beforehand because the question is asked and answered inside the
        // CheckModification call.
        if (c.answer != nullptr) user.answerNextAlertWithButton(Lstk::LocalizedText(c.answer));
        // Starts with all parts true to prove that the call clears them, which the rows with no
        // expected parts depend on.
        Lstk::ModifiedParts parts{true, true, true};
        EXPECT_EQ(Lstk::CheckModification(oldData, newData, current, c.flags, c.pcFax, parts),
                  c.status)
            << c.what;
        EXPECT_EQ(parts.fax, c.parts.fax) << c.what;
        EXPECT_EQ(parts.email, c.parts.email) << c.what;
        EXPECT_EQ(parts.server, c.parts.server) << c.what;
        EXPECT_EQ(user.shownAlerts().size(), c.answer != nullptr ? 1u : 0u) << c.what;
        // Catches interactions that the script did not provide for.
        EXPECT_EQ(user.unexpected(), 0u) << c.what;
    }
}

}  // namespace
