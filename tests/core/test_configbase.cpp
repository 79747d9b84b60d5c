// The configuration base "cfgbase.dat": its layout, damage, the menu made
// from it and the editing rules of its window.
#include <gtest/gtest.h>

#include "app/configbase.h"
#include "app/namelist.h"
#include "recording/cp1251.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"

namespace {

// Texts are stored as cp1251, so literals go through this conversion to match the file's bytes.
std::string cp(const std::string& utf8) { return cp1251::fromUtf8(utf8); }

// The first folder has no entries; the second has three, one of them with an empty middle field.
ConfigBase twoFolders() {
  return {TCFGDataItem{"пусто", "Пустая", {}},
          TCFGDataItem{"бензин", "Инжектор",
                       {TCFGDataSubItem{"inj.cfg", "форсунки", "Форсунки"}, TCFGDataSubItem{"ign.cfg", "", "Зажигание"},
                        TCFGDataSubItem{"cam.cfg", "ДПРВ", "Распредвал"}}}};
}

TEST(ConfigBase, WritesTheLayoutFieldByField) {
  RecBytes expected;
  // The 13-byte magic, a version byte of 1, and the folder count as an i32.
  expected.raw({'K', 'O', 'R', 'V', 'I', 'D', 'C', 'F', 'G', 'B', 'A', 'S', 'E'}).u8(1).i32(2);
  // Each folder is its two texts, then its entry count as an i32, then its entries.
  expected.text(cp("пусто")).text(cp("Пустая")).i32(0);
  expected.text(cp("бензин")).text(cp("Инжектор")).i32(3);
  // Each entry is written as its middle field, its name and then its file, which is not the order
  // of the initializer.
  expected.text(cp("форсунки")).text(cp("Форсунки")).text("inj.cfg");
  expected.text("").text(cp("Зажигание")).text("ign.cfg");
  expected.text(cp("ДПРВ")).text(cp("Распредвал")).text("cam.cfg");
  // Serializing must give exactly these bytes, and parsing them must give the base back.
  EXPECT_EQ(serializeConfigBase(twoFolders()), expected.bytes);
  const ConfigBaseLoad load = parseConfigBase(expected.bytes);
  EXPECT_EQ(load.state, ConfigBaseLoad::Loaded);
  EXPECT_EQ(load.base, twoFolders());
}

TEST(ConfigBase, TheVersionByteIsNotTested) {
  std::vector<uint8_t> bytes = serializeConfigBase(twoFolders());
  // Byte 13, just after the magic, is the version; a 7 there still loads.
  bytes[13] = 7;
  EXPECT_EQ(parseConfigBase(bytes).base, twoFolders());
}

TEST(ConfigBase, WhatCannotBeReadIsAnEmptyBase) {
  TempDir dir;
  // A missing file has its own state, separate from damage.
  EXPECT_EQ(loadConfigBase(dir.file("cfgbase.dat")).state, ConfigBaseLoad::Missing);
  const std::vector<uint8_t> good = serializeConfigBase(twoFolders());
  // The damage covers no bytes at all, a cut magic, a cut last entry, the configuration file's
  // magic, a negative folder count, and a count far beyond the bytes that follow.
  std::vector<std::vector<uint8_t>> damaged = {
      {},
      {good.begin(), good.begin() + 10},
      {good.begin(), good.end() - 1},
      RecBytes().raw({'K', 'O', 'R', 'V', 'I', 'D', 'C', 'F', 'G', 'F', 'I', 'L', 'E'}).u8(1).i32(0).bytes,
      RecBytes().raw({'K', 'O', 'R', 'V', 'I', 'D', 'C', 'F', 'G', 'B', 'A', 'S', 'E'}).u8(1).i32(-1).bytes,
      RecBytes().raw({'K', 'O', 'R', 'V', 'I', 'D', 'C', 'F', 'G', 'B', 'A', 'S', 'E'}).u8(1).i32(2000000000).bytes,
  };
  for (const auto& bytes : damaged) {
    writeBytes(dir.file("cfgbase.dat"), bytes);
    const ConfigBaseLoad load = loadConfigBase(dir.file("cfgbase.dat"));
    // Each damaged form loads as Damaged with an empty base.
    EXPECT_EQ(load.state, ConfigBaseLoad::Damaged) << bytes.size();
    EXPECT_TRUE(load.base.empty());
    EXPECT_EQ(readBytes(dir.file("cfgbase.dat")), bytes);  // loading never touches the file
  }
}

TEST(ConfigBase, SavingMakesTheFolderAndKeepsADamagedBaseAside) {
  TempDir dir;
  const std::string path = dir.file("CONFIG/cfgbase.dat");
  // Saving creates the missing CONFIG folder and returns an empty message on success.
  ASSERT_EQ(saveConfigBase(path, twoFolders(), false), "");
  EXPECT_EQ(loadConfigBase(path).base, twoFolders());

  writeBytes(path, {1, 2, 3});
  // With true, the damaged file is first kept at damagedCopyPath; the empty base then loads as
  // Loaded, not as Missing or Damaged.
  ASSERT_EQ(saveConfigBase(path, {}, true), "");
  EXPECT_EQ(readBytes(damagedCopyPath(path)), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(loadConfigBase(path).state, ConfigBaseLoad::Loaded);
}

TEST(ConfigBase, TheMenuHasAnItemPerFolderAndSubItemsOnlyWhereThereAreEntries) {
  const std::vector<ConfigMenuItem> menu = configMenuOf(twoFolders());
  // There is one menu item per folder, captioned by the folder's second text and tagged with its
  // index.
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].caption, "Пустая");
  EXPECT_EQ(menu[0].tag, 0);
  // A folder with no entries gets an item with no sub-items.
  EXPECT_TRUE(menu[0].entries.empty());
  EXPECT_EQ(menu[1].caption, "Инжектор");
  EXPECT_EQ(menu[1].tag, 1);
  ASSERT_EQ(menu[1].entries.size(), 3u);
  EXPECT_EQ(menu[1].entries[2].Name, "Распредвал");
}

TEST(ConfigBase, AddingDeletingAndMovingSelectAsTheWindowDoes) {
  ConfigBase base;
  // A new folder goes at the end, named "...", and its index is returned as the selection.
  EXPECT_EQ(addFolder(base), 0);
  EXPECT_EQ(base[0].Name, "...");
  EXPECT_EQ(addFolder(base), 1);
  EXPECT_EQ(addFolder(base), 2);
  base[0].Name = "a";
  base[1].Name = "b";
  base[2].Name = "c";
  EXPECT_EQ(moveFolder(base, 0, -1), 0);  // the top does not move up
  EXPECT_EQ(moveFolder(base, 2, +1), 2);  // nor the bottom down
  // Moving a down swaps it with b, and the returned index follows the moved folder.
  EXPECT_EQ(moveFolder(base, 0, +1), 1);
  EXPECT_EQ(base[0].Name + base[1].Name + base[2].Name, "bac");
  EXPECT_EQ(deleteFolder(base, 2), 1);  // the one before
  EXPECT_EQ(deleteFolder(base, 0), 0);  // the first when the first went
  EXPECT_EQ(base[0].Name, "a");
  EXPECT_EQ(deleteFolder(base, 0), -1);  // none left
  EXPECT_EQ(deleteFolder(base, 0), -1);

  TCFGDataItem folder;
  // Entries behave as folders do: each is added at the end as "..." with an empty file, and the
  // selection follows moves and deletions.
  EXPECT_EQ(addEntry(folder), 0);
  EXPECT_EQ(addEntry(folder), 1);
  EXPECT_EQ(folder.Items[1].Name, "...");
  EXPECT_EQ(folder.Items[1].File, "");
  folder.Items[1].Name = "second";
  EXPECT_EQ(moveEntry(folder, 1, -1), 0);
  EXPECT_EQ(folder.Items[0].Name, "second");
  EXPECT_EQ(deleteEntry(folder, 1), 0);
  // Deleting the last entry leaves none and returns -1.
  EXPECT_EQ(deleteEntry(folder, 0), -1);
}

}  // namespace
