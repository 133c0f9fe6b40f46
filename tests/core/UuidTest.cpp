/*
 * Checks that identifiers parse strictly from the hyphenated form, print in upper case, and are
 * distinct version 4 values when random.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/Uuid.h"

namespace tonlark {
namespace {

TEST(Uuid, ParsesEitherCaseAndWritesUpperCase) {
    const auto u = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), u);
    EXPECT_EQ(u->bytes()[0], 0xE6);
    EXPECT_EQ(u->bytes()[15], 0x5F);
    // In turn: empty, no hyphens, a digit short, a digit too many, a digit that is not
    // hexadecimal, an underscore for a hyphen, and braces.
    for (const char* bad :
         {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
          "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
          "E621E1F8-C36C-495A-93FC_0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5}"}) {
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    }
    EXPECT_TRUE(Uuid().isNil());
    EXPECT_EQ(Uuid().text(), "00000000-0000-0000-0000-000000000000");
}

TEST(Uuid, RandomIdentifiersAreVersionFourAndDistinct) {
    std::set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        const Uuid u = Uuid::random();
        // The high half of byte 6 holds the version. The top two bits of byte 8 hold the variant,
        // binary 10, which is 2.
        EXPECT_EQ(u.bytes()[6] >> 4, 4);
        EXPECT_EQ(u.bytes()[8] >> 6, 2);
        EXPECT_EQ(Uuid::parse(u.text()), u);
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace tonlark
