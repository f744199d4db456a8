// The random generator, the text conversions and the record lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "base/random.h"
#include "base/record_list.h"
#include "base/text.h"

namespace zo {
namespace {

// A default Random starts from state 4660, and each RandomStep returns the new state.
TEST(Random, FirstStepsFollowTheMinimalStandardFormula) {
  // 4660 * 48271^k mod (2^31 - 1), worked out independently.
  Random rng;
  const std::int32_t expected[] = {224942860, 539475828, 650989866, 1951098782, 1446483090, 2049422479};
  for (std::int32_t value : expected) EXPECT_EQ(RandomStep(rng), value);
}

TEST(Random, RealsAndWholeNumbersUseTwoStepsEach) {
  Random rng;
  EXPECT_DOUBLE_EQ(RandomReal(rng), 0.4189887270692887);
  EXPECT_DOUBLE_EQ(RandomReal(rng), 0.21256311710331344);
  // Two reals took four steps, so the state equals the fourth value in the sequence of the
  // previous test.
  EXPECT_EQ(rng.state, 1951098782);

  Random hundred;
  const std::int32_t draws[] = {42, 22, 70, 15, 58, 18, 77, 37};
  // Each list starts from a fresh generator, so each is the sequence from the default state.
  for (std::int32_t d : draws) EXPECT_EQ(RandomInt(hundred, 100, 1), d);
  Random fire;
  const std::int32_t fireDraws[] = {202, 103, 334, 72};
  for (std::int32_t d : fireDraws) EXPECT_EQ(RandomInt(fire, 481, 1), d);
}

TEST(Random, SchrageCorrectionKeepsStateInRange) {
  // From 2^31 - 2, 48271 * s does not fit in 32 bits, so the step must split the product; every
  // result must stay within 1 to 2^31 - 2.
  Random rng{2147483646};  // the largest state
  for (int i = 0; i < 1000; ++i) {
    const std::int32_t s = RandomStep(rng);
    ASSERT_GT(s, 0);
    ASSERT_LT(s, 2147483647);
  }
}

// Reading skips leading whitespace, takes an optional sign, then $ for hex or % for binary, and
// stops at the first unfit character. Overflow wraps modulo 2^32: 2^31 gives INT_MIN, 2^32 + 1
// gives 1. Digits must follow the sign directly, so "- 5" gives 0.
TEST(Text, IntegerReading) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"42", 42},         {"  42abc", 42},    {"-7", -7},           {"+9", 9},
      {"$1F", 31},        {"$ff", 255},       {"-$10", -16},        {"%101", 5},
      {"%102", 2},        {"", 0},            {"abc", 0},           {" 01234 ", 1234},
      {"12x", 12},        {"\t\v\f\r\n5", 5}, {"2147483647", 2147483647},
      {"2147483648", -2147483647 - 1},      {"4294967297", 1},    {"-2147483648", -2147483647 - 1},
      {"$FFFFFFFF", -1},  {"$", 0},           {"- 5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadIntegerText(c.text), c.value) << '"' << c.text << '"';
}

TEST(Text, RealReadingAndWriting) {
  // Only a leading number is read: junk gives 0, and values beyond float range give an infinity of
  // the matching sign.
  EXPECT_EQ(ReadRealText("1.00000000"), 1.0f);
  EXPECT_EQ(ReadRealText(" 3.20000005"), 3.2f);
  EXPECT_EQ(ReadRealText("16.9abc"), 16.9f);
  EXPECT_EQ(ReadRealText("junk"), 0.0f);
  EXPECT_EQ(ReadRealText("1e-2"), 0.01f);
  EXPECT_EQ(ReadRealText("1e300"), INFINITY);
  EXPECT_EQ(ReadRealText("-1e300"), -INFINITY);

  // RealText keeps nine significant digits and trailing zeros: 3.2f is stored as about
  // 3.2000000477, hence "3.20000005".
  EXPECT_EQ(RealText(1.0f), "1.00000000");
  EXPECT_EQ(RealText(2.5f), "2.50000000");
  EXPECT_EQ(RealText(3.2f), "3.20000005");
  EXPECT_EQ(RealText(0.00001f), "9.99999975e-06");
  EXPECT_EQ(IntegerText(-42), "-42");
}

// The trace's reals: "%.9g" of the float widened to double, to the letter.
// (Checked once over all 2^32 floats; here the edges and a spread sample.)
TEST(Text, RealsAreWrittenInTheCLocalesNineDigitForm) {
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 0.0625f, -3.9375f, 65535.9375f, 65536.0f,
                               -65536.5f, 0.1f, 3.2f, 1e-5f, 123456789.0f, 999999936.0f,
                               1e9f, -1e9f, 1e10f, 1048576.125f, 16777216.0f, 0.000123456789f,
                               std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
  // The loop stops below 0xFF800000, negative infinity's pattern, which is already listed. The
  // rising patterns take in the positive NaN range too.
  for (std::uint32_t bits = 1; bits < 0xFF800000u; bits += 40009u) {  // every sign and exponent
    float value;
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(value);
  }
  for (const float value : values) {
    char expected[64];
    // The C library's own formatting of the widened double is the reference, so WriteReal must
    // match it character for character.
    std::snprintf(expected, sizeof expected, "%.9g", static_cast<double>(value));
    char text[kRealChars];
    // The hexfloat output names the exact failing value, which decimal printing could round.
    ASSERT_EQ(std::string(text, WriteReal(text, value)), expected) << std::hexfloat << value;
  }
}

// WriteShortestReal writes the fewest digits that ParseReal reads back to the same float;
// -0.999969482f needs seven.
TEST(Text, ShortestRealsReadBack) {
  const struct {
    float value;
    const char* shortest;
  } cases[] = {{0.25f, "0.25"}, {-0.999969482f, "-0.9999695"}, {0.1f, "0.1"}, {1e-5f, "1e-05"}, {-1.0f, "-1"}};
  for (const auto& c : cases) {
    char text[kRealChars];
    const std::string shortest(text, WriteShortestReal(text, c.value));
    EXPECT_EQ(shortest, c.shortest);
    float back = 0.0f;
    ASSERT_TRUE(ParseReal(shortest, back)) << shortest;
    EXPECT_EQ(back, c.value);
  }
  float value = 7.0f;
  // ParseReal takes only a whole plain decimal string: no plus sign, spaces, hex form or trailing
  // characters.
  for (const char* refused : {"", "+1", " 1", "1 ", "0x1p-2", "1.5x", "abc", "--1"}) {
    EXPECT_FALSE(ParseReal(refused, value)) << '"' << refused << '"';
  }
}

TEST(Text, PadZerosAndTruncation) {
  EXPECT_EQ(PadZeros(0, 5), "00000");
  EXPECT_EQ(PadZeros(1234, 5), "01234");
  EXPECT_EQ(PadZeros(123456, 5), "123456");
  // Padding counts the minus sign as a character, so -12 becomes "00-12"; numbers wider than the
  // field are kept whole.
  EXPECT_EQ(PadZeros(-12, 5), "00-12");

  EXPECT_EQ(TruncateToInt(2.9), 2);
  EXPECT_EQ(TruncateToInt(-2.9), -2);
  // Truncation is toward zero. Values past the int32 range clamp to its limits, and NaN gives 0.
  EXPECT_EQ(TruncateToInt(1e30), 2147483647);
  EXPECT_EQ(TruncateToInt(-1e30), -2147483647 - 1);
  EXPECT_EQ(TruncateToInt(NAN), 0);
}

TEST(RecordList, RemovalDuringAVisitNeverDisturbsIt) {
  RecordList<int> list;
  std::vector<int*> refs;
  for (int i = 0; i < 6; ++i) list.Append(i);
  // refs hold the addresses of stored records, so the test relies on each record keeping its
  // address until it is removed.
  list.ForEach([&](int& value) { refs.push_back(&value); });
  std::vector<int> seen;
  list.ForEach([&](int& value) {
    seen.push_back(value);
    if (value == 1) list.Remove(value);     // the one just visited
    if (value == 2) list.Remove(*refs[4]);  // one still to come
    if (value == 3) list.Remove(*refs[0]);  // one already visited
  });
  // Record 4 was removed before its turn, so it is never visited; removing 0 after its visit and 1
  // during its own does not skip anything.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 5}));
  // Six were appended and 1, 4 and 0 were removed.
  EXPECT_EQ(list.Count(), 3u);
  seen.clear();
  list.ForEach([&](int& value) { seen.push_back(value); });
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 5}));
}

TEST(RecordList, NestedVisitsOfTwoListsAndRepeatedRemoval) {
  RecordList<int> shots, blocks;
  for (int i = 0; i < 3; ++i) shots.Append(i);
  for (int i = 0; i < 4; ++i) blocks.Append(10 + i);
  int visitedBlocks = 0;
  shots.ForEach([&](int& shot) {
    blocks.ForEach([&](int& block) {
      ++visitedBlocks;
      if (block % 2 == shot % 2) {
        blocks.Remove(block);
        // The inner visit goes on after its shot is removed, so one shot can remove several
        // blocks.
        shots.Remove(shot);
        shots.Remove(shot);  // a record no longer in the list: nothing happens
      }
    });
  });
  // Shot 0 visits all four blocks and removes the even 10 and 12. Shot 1 visits the two odd ones
  // left and removes both. Shot 2 finds no blocks. So shots 0 and 1 are gone.
  EXPECT_EQ(visitedBlocks, 4 + 2 + 0);
  EXPECT_EQ(shots.Count(), 1u);
  EXPECT_TRUE(blocks.Empty());
}

}  // namespace
}  // namespace zo
