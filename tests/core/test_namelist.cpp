// The names catalogue "namelist.dat": both layouts, damage, the type list and
// the editor's number rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/namelist.h"
#include "common/numbertext.h"
#include "recording/cp1251.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"

namespace {

// Entries hold UTF-8 text, but the file stores cp1251, so expected file bytes must be built from
// the converted form while the parsed entry is compared against the UTF-8 original.
std::string cp(const char* utf8) { return cp1251::fromUtf8(utf8); }

TEST(NameList, TypeListMapsBothWays) {
  // Listed in type-list order: list index i maps to codes[i], so index 1 is code 8 and index 11 is
  // code 9.
  const int32_t codes[] = {1, 8, 2, 3, 4, 5, 6, 7, 12, 10, 14, 9};
  for (int index = 0; index < kTypeListCount; ++index) {
    EXPECT_EQ(typeCodeOfListIndex(index), codes[index]);
    EXPECT_EQ(listIndexOfTypeCode(codes[index]), index);
  }
  // Every code missing from the table, including the gaps 11 and 13, falls back to list index 11,
  // the slot of code 9.
  for (int32_t unknown : {0, 11, 13, -1, 1000}) EXPECT_EQ(listIndexOfTypeCode(unknown), 11) << unknown;
}

TEST(NameList, WritesTheCurrentLayout) {
  NameEntry e;
  e.name = "Форсунка";
  e.nameOnly = 0;
  e.units = "мс";
  e.minimum = -150;
  e.maximum = 8000;
  e.division = 1000;
  e.smoothing = 2;
  e.inverted = 1;
  e.type = 2;
  RecBytes expected;
  // Current header: a leading 0, version 1, then the entry count.
  expected.i32(0).i32(1).i32(1);
  // Field order: name text, nameOnly byte, units text, minimum, maximum and division as int32,
  // smoothing and inverted as bytes, then type as int32.
  expected.text(cp("Форсунка")).u8(0).text(cp("мс")).i32(-150).i32(8000).i32(1000).u8(2).u8(1).i32(2);
  EXPECT_EQ(serializeNameList({e}), expected.bytes);
  EXPECT_EQ(parseNameList(expected.bytes), std::vector<NameEntry>{e});
}

TEST(NameList, ReadsTheOlderLayoutAsNameAndTypeOnly) {
  RecBytes old;
  // The older layout has no header: the count comes first, then only name/type pairs. An empty
  // name and the unlisted type 13 are still read.
  old.i32(3).text(cp("Зажигание")).i32(1).text("sync").i32(7).text("").i32(13);
  const std::vector<NameEntry> entries = parseNameList(old.bytes);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "Зажигание");
  EXPECT_EQ(entries[0].type, 1);
  EXPECT_EQ(entries[1].name, "sync");
  EXPECT_EQ(entries[1].type, 7);
  EXPECT_EQ(entries[2].type, 13);
  // Older entries get the default units "В" and a 0..0 scale.
  for (const NameEntry& e : entries) {
    EXPECT_EQ(e.units, "В");
    EXPECT_EQ(e.minimum, 0);
    EXPECT_EQ(e.maximum, 0);
    EXPECT_EQ(e.nameOnly, 1);  // a 0..0 scale must never reach a channel
  }
}

TEST(NameList, UnitsKeepTheirFirstFiftyCharacters) {
  TempDir dir;
  NameEntry e;
  std::string units;
  // 50 Cyrillic letters then 10 'x'. Each "к" takes two bytes in UTF-8 but one in cp1251, so the
  // limit must count characters, not UTF-8 bytes.
  for (int i = 0; i < 60; ++i) units += i < 50 ? "к" : "x";
  e.units = units;
  // An empty string means the save succeeded; any other string is the failure message.
  ASSERT_EQ(saveNameListFile(dir.file("namelist.dat"), {e}), "");
  NameListLoad load = loadNameListFile(dir.file("namelist.dat"));
  ASSERT_EQ(load.state, NameListLoad::Loaded);
  ASSERT_EQ(load.entries.size(), 1u);
  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += "к";
  EXPECT_EQ(load.entries[0].units, fifty);
  EXPECT_EQ(cutUnits(units), fifty);
}

TEST(NameList, MissingFileIsAnEmptyListWithoutMessage) {
  TempDir dir;
  NameListLoad load = loadNameListFile(dir.file("namelist.dat"));
  EXPECT_EQ(load.state, NameListLoad::Missing);
  EXPECT_TRUE(load.entries.empty());
  EXPECT_TRUE(load.message.empty());
}

struct DamageCase {
  const char* what;
  std::vector<uint8_t> bytes;
};

class DamagedNameList : public ::testing::TestWithParam<DamageCase> {};

// Each damaged file must give the Damaged state, no entries and a message, and it must stay
// byte-for-byte as written.
TEST_P(DamagedNameList, GivesAMessageAnEmptyListAndLeavesTheFile) {
  TempDir dir;
  const std::string path = dir.file("namelist.dat");
  writeBytes(path, GetParam().bytes);
  NameListLoad load = loadNameListFile(path);
  EXPECT_EQ(load.state, NameListLoad::Damaged);
  EXPECT_TRUE(load.entries.empty());
  EXPECT_FALSE(load.message.empty());
  EXPECT_EQ(readBytes(path), GetParam().bytes);
}

// The fields after the units text take 18 bytes, so cutting 1 byte truncates the final type, while
// cutting 22 reaches back into the units text.
std::vector<uint8_t> currentWithOneEntry() {
  RecBytes b;
  b.i32(0).i32(1).i32(1).text("a").u8(0).text("V").i32(0).i32(100).i32(10).u8(0).u8(0).i32(1);
  return b.bytes;
}

// The vector is taken by value, so the caller's copy is unchanged. n must not exceed its size.
std::vector<uint8_t> cutBy(std::vector<uint8_t> bytes, size_t n) {
  bytes.resize(bytes.size() - n);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    NameList, DamagedNameList,
    ::testing::Values(DamageCase{"empty", {}}, DamageCase{"cut header", {0, 0}},
                      DamageCase{"cut last field", cutBy(currentWithOneEntry(), 1)},
                      DamageCase{"cut name", cutBy(currentWithOneEntry(), 22)},
                      DamageCase{"unknown version", RecBytes().i32(0).i32(2).i32(0).bytes},
                      DamageCase{"negative count", RecBytes().i32(0).i32(1).i32(-1).bytes},
                      DamageCase{"count beyond the file", RecBytes().i32(0).i32(1).i32(1000000).bytes},
                      DamageCase{"older, cut", RecBytes().i32(2).text("a").i32(1).text("b").bytes},
                      DamageCase{"older, negative count", RecBytes().i32(-5).bytes}),
    [](const auto& info) {
      std::string name = info.param.what;
      // gtest parameter names allow only letters, digits and '_', so "cut header" becomes
      // "cut_header". The cast to uint8_t keeps isalnum away from negative char values.
      std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(uint8_t(c)); }, '_');
      return name;
    });

TEST(NameList, DeletingSelectsTheLineBefore) {
  std::vector<NameEntry> entries(3);
  entries[0].name = "a";
  entries[1].name = "b";
  entries[2].name = "c";
  // Deleting index 2 of three selects index 1. Deleting index 0 leaves nothing before it, so the
  // result is -1. An out-of-range index such as 5 removes nothing and also gives -1.
  EXPECT_EQ(deleteNameEntry(entries, 2), 1);
  EXPECT_EQ(deleteNameEntry(entries, 0), -1);  // the first went: nothing selected
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "b");
  EXPECT_EQ(deleteNameEntry(entries, 5), -1);
  EXPECT_EQ(entries.size(), 1u);
}

TEST(NameList, StarterCatalogueCoversTheCommonSensorsAndRoundTrips) {
  const std::vector<NameEntry> starter = starterNameList();
  std::set<int32_t> types;
  for (const NameEntry& e : starter) types.insert(e.type);
  // Each list code except 9, the fallback slot at index 11, must appear at least once.
  for (int32_t wanted : {1, 8, 7, 2, 6, 3, 4, 5, 12, 10, 14}) EXPECT_TRUE(types.count(wanted)) << wanted;
  EXPECT_EQ(parseNameList(serializeNameList(starter)), starter);
}

TEST(NameList, InitWritesOnlyWhereNothingIs) {
  TempDir dir;
  const std::string path = dir.file("namelist.dat");
  // initNameListFile returns true only when it wrote the starter catalogue into an empty place.
  EXPECT_TRUE(initNameListFile(path));
  EXPECT_EQ(loadNameListFile(path).entries, starterNameList());

  const std::vector<uint8_t> users = {1, 2, 3};  // even a damaged file is the user's
  writeBytes(path, users);
  // Any existing file, even one that cannot be parsed, makes it return false and write nothing.
  EXPECT_FALSE(initNameListFile(path));
  EXPECT_EQ(readBytes(path), users);
}

TEST(NameList, SaveFailureIsReportedAndWritesNothing) {
  TempDir dir;
  // The parent folder does not exist, so the save has to fail and return a non-empty message.
  const std::string path = dir.file("no-such-folder/namelist.dat");
  EXPECT_NE(saveNameListFile(path, starterNameList()), "");
}

struct NumberCase {
  const char* text;
  double value;
};

class NumberText : public ::testing::TestWithParam<NumberCase> {};

// readNumberText yields 0 for any text it cannot read.
TEST_P(NumberText, ReadsLeniently) { EXPECT_DOUBLE_EQ(readNumberText(GetParam().text), GetParam().value); }

// Comma or point can be the decimal mark, and spaces are dropped anywhere, even after the sign. A
// mixed "1,2.5", two points, empty text, trailing letters and "inf" all give 0.
INSTANTIATE_TEST_SUITE_P(NameList, NumberText,
                         ::testing::Values(NumberCase{"10.00", 10.0}, NumberCase{"1,5", 1.5},
                                           NumberCase{" - 2 , 25 ", -2.25}, NumberCase{"1 000", 1000.0},
                                           NumberCase{"+3", 3.0}, NumberCase{"1,2.5", 0.0},  // comma wins
                                           NumberCase{"1.2.5", 0.0}, NumberCase{"", 0.0}, NumberCase{"abc", 0.0},
                                           NumberCase{"12abc", 0.0}, NumberCase{"inf", 0.0}));

TEST(NameList, HundredthsRoundToEvenAndRefuseWhatDoesNotFit) {
  // The value is scaled by 100 and rounded half to even: 0.125 becomes 12.5, then 12. 21474836.47
  // becomes 2147483647, the int32 maximum, while 21474836.48 and -1e30 fall outside it and give
  // nullopt.
  EXPECT_EQ(hundredthsOf(10.0), 1000);
  EXPECT_EQ(hundredthsOf(-1.5), -150);
  EXPECT_EQ(hundredthsOf(0.125), 12);  // 12.5 to even
  EXPECT_EQ(hundredthsOf(21474836.47), 2147483647);
  EXPECT_EQ(hundredthsOf(21474836.48), std::nullopt);
  EXPECT_EQ(hundredthsOf(-1e30), std::nullopt);
}

}  // namespace
