#include <gtest/gtest.h>

#include <cmath>

#include "core/StoredJson.h"
#include "platform/defaults/MemoryUserDefaults.h"

namespace tonlark {
namespace {

using Levels = std::map<std::string, double>;

std::string text(const UserDefaults::Data& d) { return {d.begin(), d.end()}; }

TEST(StoredJson, ReadsNothingForMissingWrongTypeOrUndecodableValues) {
    MemoryUserDefaults d;
    EXPECT_FALSE(readStoredJson<Levels>(d, "k"));
    d.setString("k", R"({"a":1})");  // text, not data
    EXPECT_FALSE(readStoredJson<Levels>(d, "k"));
    d.setData("k", std::string(R"({"a":"loud"})"));
    EXPECT_FALSE(readStoredJson<Levels>(d, "k"));
    d.setData("k", std::string(R"({"a":0.5})"));
    EXPECT_EQ(readStoredJson<Levels>(d, "k"), (Levels{{"a", 0.5}}));
}

TEST(StoredJson, WritingOverUndecodableDataKeepsItOnceUnderTheUnreadableKey) {
    MemoryUserDefaults d;
    d.setData("k", std::string(R"({"a":0.5,"b":"broken"})"));
    ASSERT_TRUE(writeStoredJson(d, "k", Levels{{"c", 1}}));
    EXPECT_EQ(text(*d.data("k")), R"({"c":1.0})");
    EXPECT_EQ(text(*d.data("k.unreadable")), R"({"a":0.5,"b":"broken"})");

    // A good value is replaced without a copy; a later bad one does not replace the first copy.
    writeStoredJson(d, "k", Levels{{"d", 1}});
    d.setData("k", std::string("garbage"));
    removeStoredJson<Levels>(d, "k");
    EXPECT_FALSE(d.hasObject("k"));
    EXPECT_EQ(text(*d.data("k.unreadable")), R"({"a":0.5,"b":"broken"})");
}

TEST(StoredJson, NonDataValuesAreKeptAsTheyWereAndGoodOrMissingOnesAreNot) {
    MemoryUserDefaults d;
    d.setInteger("k", 7);
    writeStoredJson(d, "k", Levels{});
    EXPECT_EQ(d.integer("k.unreadable"), 7);

    MemoryUserDefaults clean;
    writeStoredJson(clean, "k", Levels{{"a", 1}});
    writeStoredJson(clean, "k", Levels{{"a", 2}});
    removeStoredJson<Levels>(clean, "k");
    EXPECT_FALSE(clean.hasObject("k.unreadable"));
}

TEST(StoredJson, AValueThatCannotBeEncodedWritesNothing) {
    MemoryUserDefaults d;
    d.setData("k", std::string("garbage"));
    EXPECT_FALSE(writeStoredJson(d, "k", Levels{{"a", std::nan("")}}));
    EXPECT_EQ(text(*d.data("k")), "garbage");
    EXPECT_FALSE(d.hasObject("k.unreadable"));
}

}  // namespace
}  // namespace tonlark
