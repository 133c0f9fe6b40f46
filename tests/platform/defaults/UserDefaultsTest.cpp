/*
 * Runs the same storage checks on the in-memory and the file-backed defaults, then tests the
 * Base64 helpers by themselves. A Boolean test parameter picks the database: the fixture writes
 * through `defaults_` and reads through `reread()`, which for the file case builds a new object on
 * the same path, so an expectation holds only if the value survived serialization. In the memory
 * case both are one object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/defaults/Base64.h"
#include "platform/defaults/FileUserDefaults.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "support/TemporaryFolder.h"

namespace tonlark {
namespace {

// Both databases must behave alike; the file one is also read back through a second object.
class UserDefaultsContract : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) {
            folder_ = std::make_unique<testing::TemporaryFolder>();
            defaults_ = std::make_unique<FileUserDefaults>(folder_->path() / "Tonlark" / "defaults.json");
        } else {
            defaults_ = std::make_unique<MemoryUserDefaults>();
        }
    }
    // The database as a fresh reader sees it (the file one reads the file anew).
    const UserDefaults& reread() {
        if (GetParam()) {
            fresh_ = std::make_unique<FileUserDefaults>(folder_->path() / "Tonlark" / "defaults.json");
            return *fresh_;
        }
        return *defaults_;
    }

    std::unique_ptr<testing::TemporaryFolder> folder_;
    std::unique_ptr<UserDefaults> defaults_;
    // Holds the latest file reader. Each `reread()` call replaces it, so a reference from an
    // earlier call dangles in the file case.
    std::unique_ptr<UserDefaults> fresh_;
};

TEST_P(UserDefaultsContract, EachTypeReadsBackAndOtherTypesReadAsNoValue) {
    auto& d = *defaults_;
    d.setData("data", UserDefaults::Data{0, 1, 2, 255});
    d.setBool("flag", true);
    d.setInteger("count", -42);
    d.setDouble("ratio", 0.1);
    d.setString("name", "Caf\xc3\xa9");
    d.setDate("when", Date::fromSecondsSince1970(1.5e9 + 0.25));

    const UserDefaults& r = reread();
    EXPECT_EQ(r.data("data"), (UserDefaults::Data{0, 1, 2, 255}));
    EXPECT_EQ(r.boolean("flag"), true);
    EXPECT_EQ(r.integer("count"), -42);
    // Exact comparison on purpose: 0.1 has no finite binary form, so the file must keep enough
    // digits to restore the same double.
    EXPECT_EQ(r.real("ratio"), 0.1);
    EXPECT_EQ(r.string("name"), "Caf\xc3\xa9");
    EXPECT_EQ(r.date("when"), Date::fromSecondsSince1970(1.5e9 + 0.25));

    // Wrong types answer nothing; Booleans are not numbers, data is not a string.
    EXPECT_FALSE(r.string("data"));
    EXPECT_FALSE(r.data("name"));
    EXPECT_FALSE(r.integer("flag"));
    EXPECT_FALSE(r.real("flag"));
    EXPECT_FALSE(r.boolean("count"));
    EXPECT_FALSE(r.date("ratio"));
    EXPECT_FALSE(r.real("when"));
    // The two number types read as each other where the value allows it.
    EXPECT_EQ(r.real("count"), -42.0);
    // 0.1 has a fraction and so no integer reading, while the 3.0 stored in the next test does
    // read as 3.
    EXPECT_FALSE(r.integer("ratio"));
    EXPECT_TRUE(r.hasObject("when"));
    EXPECT_FALSE(r.hasObject("missing"));
    EXPECT_FALSE(r.boolean("missing"));
}

TEST_P(UserDefaultsContract, StoringReplacesAnyTypeAndRemoveForgets) {
    auto& d = *defaults_;
    d.setString("k", "text");
    d.setDouble("k", 3.0);
    d.setDouble("nan", std::nan(""));
    d.setDouble("inf", -HUGE_VAL);
    d.setString("bytes", std::string("\xff\xfe", 2));  // not UTF-8, still a string
    d.remove("never-there");
    const UserDefaults& r = reread();
    EXPECT_FALSE(r.string("k"));
    EXPECT_EQ(r.integer("k"), 3);
    // NaN is unequal even to itself, so EXPECT_EQ could not pass here.
    EXPECT_TRUE(std::isnan(r.real("nan").value()));
    EXPECT_EQ(r.real("inf"), -HUGE_VAL);
    EXPECT_EQ(r.string("bytes"), std::string("\xff\xfe", 2));
    d.remove("k");
    EXPECT_FALSE(reread().hasObject("k"));
    EXPECT_TRUE(reread().hasObject("nan"));
}

INSTANTIATE_TEST_SUITE_P(Databases, UserDefaultsContract, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(Base64, RoundTripsEveryLengthAndRejectsForeignCharacters) {
    UserDefaults::Data bytes;
    // Lengths 0 to 9 cover each remainder modulo 3, hence no padding, one and two padding
    // characters.
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes) << n;
        // The cast wraps modulo 256: 200, 237, then 274 becomes 18, so high and low bytes are
        // mixed.
        bytes.push_back(static_cast<std::uint8_t>(n * 37 + 200));
    }
    EXPECT_EQ(base64Encode({'M', 'a'}), "TWE=");
    EXPECT_EQ(base64Decode("TWE"), (UserDefaults::Data{'M', 'a'}));
    EXPECT_FALSE(base64Decode("TW E="));
    // One character carries six bits, too few for a byte.
    EXPECT_FALSE(base64Decode("T"));
    EXPECT_FALSE(base64Decode("TW=E"));
}

}  // namespace
}  // namespace tonlark
