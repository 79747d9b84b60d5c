// The channel names catalogue: the sensors and signals a user names channels
// after, and its file "namelist.dat" among the program's files (app/appfiles.h).
//
// Two layouts are read; the program writes only the current one.
//
//   current: i32 0 | i32 version 1 | i32 count | entries:
//            short name | u8 name only | short units | i32 min | i32 max |
//            i32 division | u8 smoothing | u8 inverted | i32 type
//   older:   i32 count (not 0) | entries: short name | i32 type
//
// Short string: one length byte and that many CP1251 bytes. Integers are
// little-endian; min, max and division are hundredths of the unit.
#pragma once
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct NameEntry {
  std::string name;           // UTF-8
  int32_t minimum = 0;        // lower scale value x 100
  int32_t maximum = 0;        // upper scale value x 100
  uint8_t inverted = 0;       // 1 = channel drawn inverted
  uint8_t nameOnly = 0;       // 1 = choosing the entry sets only name and type
  int32_t type = 9;           // channel type code
  int32_t division = 0;       // division value x 100
  uint8_t smoothing = 0;      // 0 off, 1 on, 2 stronger
  std::string units = "В";    // UTF-8, at most kMaxUnitsChars characters

  bool operator==(const NameEntry&) const = default;
};

constexpr size_t kMaxUnitsChars = 50;
constexpr int32_t kNameListVersion = 1;
constexpr const char* kNameListFileName = "namelist.dat";

// --- The editor's type list (ComboBox1) ---
constexpr int kTypeListCount = 12;
// Type code of each list index; codes outside the list show as the last item.
constexpr std::array<int32_t, kTypeListCount> kTypeCodeOfListIndex{1, 8, 2, 3, 4, 5, 6, 7, 12, 10, 14, 9};
int32_t typeCodeOfListIndex(int index);  // 9 ("other") outside the list
int listIndexOfTypeCode(int32_t code);   // kTypeListCount - 1 for unknown codes
// Captions of the list, UTF-8; every item but the last reads as a channel
// name, because choosing it fills the name field.
const std::array<const char*, kTypeListCount>& typeListCaptions();

// Units cut to their first kMaxUnitsChars characters, as the file keeps them.
std::string cutUnits(const std::string& utf8Units);

// --- The file ---
class NameListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;  // Russian, UTF-8, for the user
};

std::vector<uint8_t> serializeNameList(const std::vector<NameEntry>& entries);
// Throws NameListError naming what is wrong (truncated, bad count, version).
std::vector<NameEntry> parseNameList(const std::vector<uint8_t>& bytes);

struct NameListLoad {
  enum State { Missing, Loaded, Damaged } state = Missing;
  std::vector<NameEntry> entries;  // empty unless Loaded
  std::string message;              // Damaged: what to tell the user
};
// Never throws: a missing file is an empty list, a damaged one an empty list
// and a message; the file itself is not touched.
NameListLoad loadNameListFile(const std::string& path);
// Writes through a temporary file, so a failure leaves the old file whole.
// Returns an empty string or the reason it failed.
std::string saveNameListFile(const std::string& path, const std::vector<NameEntry>& entries);

// Where a damaged catalogue is kept before the first save replaces it.
std::string damagedCopyPath(const std::string& path);

// --- Editing the list ---
// Removes entry `index` and returns the line to select next: the one before
// it, or -1 when the first line went (or the index was out of the list).
int deleteNameEntry(std::vector<NameEntry>& entries, int index);

// --- The catalogue we ship ---
std::vector<NameEntry> starterNameList();
// Writes the starter catalogue to `path` unless a file is already there.
// Returns true when it wrote; throws NameListError when writing failed.
bool initNameListFile(const std::string& path);
