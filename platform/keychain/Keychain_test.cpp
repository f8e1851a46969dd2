/*
 * Checks the in-memory keychain against the status codes of the Keychain interface, and the
 * switching of the process default. The first test runs a table of steps on one keychain, so each
 * step depends on the items left by those before it. The second test compares addresses only and
 * makes no keychain call.
 */
#include "platform/keychain/Keychain.h"

#include <gtest/gtest.h>

#include "platform/keychain/testing/InMemoryKeychain.h"

namespace {

using namespace platform::keychain;

TEST(InMemoryKeychainTest, AnswersLikeTheKeychain) {
    InMemoryKeychain keychain;
    enum Op { Add, Find, Modify, Delete };
    // For Add and Modify the password must not be null, because it is converted to a string_view.
    // A null password on a Find means that nothing may be filled in.
    struct Step {
        Op op;
        const char* service;
        const char* account;
        const char* password;  // to store, or expected after a find
        std::int32_t status;
    } steps[] = {
        {Find, "S", "A", nullptr, errSecItemNotFound},
        {Modify, "S", "A", "pw", errSecItemNotFound},
        {Delete, "S", "A", nullptr, errSecItemNotFound},
        {Add, "S", "A", "pw1", errSecSuccess},
        {Add, "S", "A", "other", errSecDuplicateItem},
        {Find, "S", "A", "pw1", errSecSuccess},
        {Find, "S", "B", nullptr, errSecItemNotFound},  // account is part of the key
        {Add, "S", "B", "pwB", errSecSuccess},
        {Modify, "S", "A", "pw2", errSecSuccess},
        {Find, "S", "A", "pw2", errSecSuccess},
        {Find, "S", "B", "pwB", errSecSuccess},
        {Delete, "S", "A", nullptr, errSecSuccess},
        {Find, "S", "A", nullptr, errSecItemNotFound},
        {Add, "", "A", "pw", errSecParam},
        {Add, "S", "", "pw", errSecParam},
        {Add, "S", "C", "", errSecParam},
    };
    int index = 0;
    for (const Step& s : steps) {
        SecretText found;
        std::int32_t status = 0;
        switch (s.op) {
            case Add:
                status = keychain.addGenericPassword(s.service, s.account, s.password);
                break;
            case Modify:
                status = keychain.modifyGenericPassword(s.service, s.account, s.password);
                break;
            case Delete:
                status = keychain.deleteGenericPassword(s.service, s.account);
                break;
            case Find:
                status = keychain.findGenericPassword(s.service, s.account, &found);
                break;
        }
        EXPECT_EQ(status, s.status) << "step " << index;
        if (s.op == Find) {
            EXPECT_EQ(found.view(), s.password != nullptr ? s.password : "") << "step " << index;
        }
        ++index;
    }
    // Of the two items added, S/A was deleted and S/B remains; the duplicate and the refused adds
    // must have left nothing behind.
    EXPECT_EQ(keychain.itemCount(), 1u);
    // The explicit length of 3 keeps the NUL inside the account; built from the bare literal, the
    // view would end after "A".
    EXPECT_EQ(keychain.addGenericPassword("S", std::string_view("A\0B", 3), "pw"), errSecParam);
}

TEST(InMemoryKeychainTest, InstallsAsTheDefault) {
    InMemoryKeychain keychain;
    setDefaultKeychainForTesting(&keychain);
    EXPECT_EQ(&defaultKeychain(), &keychain);
    // The keychain is a local and not owned by the default, so it is taken out before it goes out
    // of scope.
    setDefaultKeychainForTesting(nullptr);
    EXPECT_NE(&defaultKeychain(), &keychain);
}

}  // namespace
