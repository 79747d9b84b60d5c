// The configuration base "CONFIG/cfgbase.dat": a catalogue of folders and
// entries the user keeps, each entry naming a configuration file of the
// CONFIG folder. The oscilloscope page shows it as a menu.
//
//   "KORVIDCFGBASE" (13 bytes) | u8 version 1 (not tested) | i32 folder count F
//   F folders:  short description | short name | i32 entry count E
//       E entries:  short description | short name | short file
//
// The file field is a file name of the CONFIG folder with its extension.
// Loading never fails loudly: a missing base, one with another magic or a
// damaged one is an empty base.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr char kConfigBaseMagic[] = "KORVIDCFGBASE";
constexpr uint8_t kConfigBaseVersion = 1;
constexpr const char* kConfigBaseFileName = "cfgbase.dat";

// An entry of a folder. Texts UTF-8.
struct TCFGDataSubItem {
  std::string File;
  std::string Description;
  std::string Name;
  bool operator==(const TCFGDataSubItem&) const = default;
};

// A folder with its entries.
struct TCFGDataItem {
  std::string Description;
  std::string Name;
  std::vector<TCFGDataSubItem> Items;
  bool operator==(const TCFGDataItem&) const = default;
};

using ConfigBase = std::vector<TCFGDataItem>;

std::vector<uint8_t> serializeConfigBase(const ConfigBase& base);

struct ConfigBaseLoad {
  enum State { Missing, Loaded, Damaged } state = Missing;
  ConfigBase base;  // empty unless Loaded
};
// Never throws; Damaged covers another magic, a cut file and absurd counts.
ConfigBaseLoad parseConfigBase(const std::vector<uint8_t>& bytes);
ConfigBaseLoad loadConfigBase(const std::string& path);
// Creates the folder when missing and writes through a temporary file.
// A damaged base that is about to be replaced is kept beside it first
// (damagedCopyPath), so nothing the user had is lost. "" or the reason.
std::string saveConfigBase(const std::string& path, const ConfigBase& base, bool keepDamagedFile);
std::string configBasePath();  // CONFIG/cfgbase.dat

// --- The menu of the base ---
// One item per folder, captioned with its name; a folder with entries has
// one sub-item per entry and tag 1, an empty folder tag 0.
struct ConfigMenuItem {
  std::string caption;
  int tag = 0;
  std::vector<TCFGDataSubItem> entries;
};
std::vector<ConfigMenuItem> configMenuOf(const ConfigBase& base);

// --- Editing, with the window's selection rules ---
// Each returns the row to select afterwards (-1: none).
int addFolder(ConfigBase& base);                          // "..." at the end
int deleteFolder(ConfigBase& base, int index);            // the one before, else the first
int moveFolder(ConfigBase& base, int index, int step);    // step -1 up, +1 down; nothing at the ends
int addEntry(TCFGDataItem& folder);
int deleteEntry(TCFGDataItem& folder, int index);
int moveEntry(TCFGDataItem& folder, int index, int step);
