/*
 * Exercises the JSON layer with a small structure and enumeration declared here. Specialisations
 * of JsonCodec and JsonEnum describe how the two are written and read; failed decoding comes out
 * of decodeJson() as an empty result and out of fromJson() as a JsonDecodeError that names the
 * path. The specialisations belong to the templates' own namespace, so the anonymous namespace is
 * closed before them and opened again afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Json.h"

namespace tonlark {
namespace {

enum class Mood { calm, loud };

struct Sample {
    double level = 0;
    bool on = false;
    std::optional<std::string> note;
    std::int32_t code = 0;
    friend bool operator==(const Sample&, const Sample&) = default;
};

}  // namespace

template <>
struct JsonEnum<Mood> {
    static constexpr std::array<std::pair<Mood, std::string_view>, 2> cases{
        {{Mood::calm, "calm"}, {Mood::loud, "loud"}}};
};

// Writing follows the order of the field() calls, and reading goes by key, so both lists must use
// the same names. A missing level or on fails the decoding, while a missing note becomes nullopt
// and a missing code 0.
template <>
struct JsonCodec<Sample> {
    static OrderedJson encode(const Sample& s) {
        return JsonWriter()
            .field("level", s.level)
            .field("on", s.on)
            .field("note", s.note)
            .field("code", s.code)
            .take();
    }
    static Sample decode(const Json& j) {
        const JsonReader r(j);
        // These values fill Sample by position, so their order must follow its members.
        return {r.required<double>("level"), r.required<bool>("on"), r.optional<std::string>("note"),
                r.optional<std::int32_t>("code", 0)};
    }
};

namespace {

TEST(Json, ObjectsKeepFieldOrderAndLeaveOutAbsentOptionals) {
    EXPECT_EQ(encodeJson(Sample{0.5, true, std::nullopt, 3}), R"({"level":0.5,"on":true,"code":3})");
    // A whole double keeps its decimal point in the text: 1 is written as 1.0.
    EXPECT_EQ(encodeJson(Sample{1, false, "a/b", -50}),
              R"({"level":1.0,"on":false,"note":"a/b","code":-50})");
    // Key order is free on reading, unknown keys are skipped, and null counts as absent for an
    // optional.
    EXPECT_EQ(decodeJson<Sample>(R"({"on":true,"level":2,"extra":[1],"note":null})"),
              (Sample{2, true, {}, 0}));
}

TEST(Json, RequiredFieldsAndTypesAreStrict) {
    const char* undecodable[] = {
        R"({"on":true})",                              // missing required key
        R"({"level":null,"on":true})",                 // null is not a value
        R"({"level":true,"on":true})",                 // a Boolean is not a number
        R"({"level":"1","on":true})",                  // nor is text
        R"({"level":1,"on":1})",                       // a number is not a Boolean
        R"({"level":1,"on":true,"note":5})",           // an optional of the wrong type still fails
        R"({"level":1,"on":true,"code":1.5})",         // not an integer
        R"({"level":1,"on":true,"code":3000000000})",  // outside 32 bits
        R"([1])",
        R"({"level":1,"on":true)",                      // not JSON
        "{\"level\":1,\"on\":true,\"note\":\"\xff\"}",  // not UTF-8
    };
    for (const char* text : undecodable) {
        EXPECT_FALSE(decodeJson<Sample>(text)) << text;
    }
    // Integers may be written as integral numbers.
    EXPECT_EQ(decodeJson<Sample>(R"({"level":1e2,"on":true,"code":-7.0})"), (Sample{100, true, {}, -7}));
}

TEST(Json, NumbersRoundTripInShortestForm) {
    // Compared with EXPECT_EQ and not EXPECT_NEAR: the text must lead back to the very same
    // double.
    for (double d : {0.1, 1.0 / 3.0, 1e-300, -2.5e17, 0.0, 123456789.125}) {
        const auto text = encodeJson(d);
        ASSERT_TRUE(text);
        EXPECT_EQ(decodeJson<double>(*text), d) << *text;
    }
    EXPECT_EQ(encodeJson(0.1), "0.1");
    // JSON has no notation for NaN or infinity, so encoding them fails.
    EXPECT_FALSE(encodeJson(std::nan("")));
    EXPECT_FALSE(encodeJson(HUGE_VAL));
    // Fine as a double but beyond the range of float, which is a failure and not infinity.
    EXPECT_FALSE(decodeJson<float>("1e300"));
    EXPECT_EQ(decodeJson<float>("0.25"), 0.25f);
    EXPECT_EQ(decodeJson<std::uint32_t>("4294967295"), 4294967295u);
    EXPECT_FALSE(decodeJson<std::uint32_t>("-1"));
    EXPECT_EQ(decodeJson<std::int64_t>("-9223372036854775808"), INT64_MIN);
}

TEST(Json, DatesUuidsEnumerationsAndCollections) {
    EXPECT_EQ(encodeJson(Date::fromReferenceSeconds(60.5)), "60.5");
    EXPECT_EQ(decodeJson<Date>("-1"), Date::fromReferenceSeconds(-1));

    const Uuid a = *Uuid::parse("00000000-0000-0000-0000-00000000000A");
    const Uuid b = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // Lower case is accepted on reading; the map below shows that upper case is written.
    EXPECT_EQ(decodeJson<Uuid>("\"e621e1f8-c36c-495a-93fc-0c247a3e6e5f\""), b);
    EXPECT_FALSE(decodeJson<Uuid>("\"not-a-uuid\""));

    EXPECT_EQ(encodeJson(Mood::loud), "\"loud\"");
    EXPECT_EQ(decodeJson<Mood>("\"calm\""), Mood::calm);
    EXPECT_FALSE(decodeJson<Mood>("\"Calm\""));

    using ById = std::map<Uuid, double>;
    // A map with Uuid keys is stored as a flat array of alternating keys and values, not as an
    // object. A key without its value therefore fails to decode, and so does the object form.
    const ById byId{{a, 1}, {b, 0.5}};
    EXPECT_EQ(encodeJson(byId),
              R"(["00000000-0000-0000-0000-00000000000A",1.0,"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",0.5])");
    EXPECT_EQ(decodeJson<ById>(*encodeJson(byId)), byId);
    EXPECT_FALSE(decodeJson<ById>(R"(["00000000-0000-0000-0000-00000000000A"])"));
    EXPECT_FALSE(decodeJson<ById>(R"({"00000000-0000-0000-0000-00000000000A":1})"));

    using ByName = std::map<std::string, std::set<Mood>>;
    // Text keys give an object. Sets are arrays, and the second "loud" in the input below
    // collapses into the first.
    const ByName byName{{"x", {Mood::calm, Mood::loud}}, {"y", {}}};
    EXPECT_EQ(encodeJson(byName), R"({"x":["calm","loud"],"y":[]})");
    EXPECT_EQ(decodeJson<ByName>(R"({"y":[],"x":["loud","calm","loud"]})"), byName);
    // One bad entry fails the whole map.
    EXPECT_FALSE(decodeJson<ByName>(R"({"x":["calm"],"y":["angry"]})"));
}

TEST(Json, DecodeErrorsNameThePath) {
    const Json j = Json::parse(R"({"a":{"level":1,"on":"yes"}})");
    try {
        // The path joins the map key and the field name with a dot. FAIL() covers the case that
        // nothing is thrown.
        fromJson<std::map<std::string, Sample>>(j);
        FAIL();
    } catch (const JsonDecodeError& e) {
        EXPECT_EQ(std::string(e.what()), "a.on: expected a Boolean, found string");
    }
}

}  // namespace
}  // namespace tonlark
