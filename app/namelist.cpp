/*
 * Reads, writes and edits the channel names catalogue. parseNameList tells the two layouts apart
 * by the first i32: zero leads to the versioned layout, and any other value is the older layout's
 * entry count. serializeNameList writes only the versioned layout, and saveNameListFile hands its
 * bytes to writeFileSafely. loadNameListFile turns every read or parse failure into a state and a
 * message instead of an exception. initNameListFile seeds a file from starterNameList only when
 * none exists, and the editor's type list maps to type codes through kTypeCodeOfListIndex.
 */
#include "app/namelist.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/bytecursor.h"
#include "common/filebytes.h"
#include "recording/cp1251.h"
#include "recording/lebytes.h"
#include "recording/recerror.h"

namespace {

// Longest name written: a short string has a single length byte, so it holds at most 255 bytes.
constexpr size_t kMaxShortText = 255;

// Smallest size of an entry: an empty name and units and every number.
constexpr size_t kMinCurrentEntry = 1 + 1 + 1 + 4 + 4 + 4 + 1 + 1 + 4;
// An older entry is at least 5 bytes: the length byte of an empty name plus the i32 type.
constexpr size_t kMinOlderEntry = 1 + 4;

// Example: with 900 bytes left and current entries of at least 21 bytes, counts above 900 / 21 =
// 42 are refused before anything is reserved or read.
void checkCount(int32_t count, size_t remaining, size_t minEntry) {
  // A count the rest of the file cannot hold is damage, and refusing it here
  // keeps a flipped bit from asking for gigabytes.
  if (count < 0 || size_t(count) > remaining / minEntry)
    throw NameListError("неверное число записей: " + std::to_string(count));
}

// The reads must follow serializeNameList's write order exactly; the struct's member order differs
// and does not matter. Each label names the field in the ShortRead that a truncated file raises.
NameEntry readCurrentEntry(ByteCursor& in) {
  NameEntry e;
  e.name = in.shortText("наименование");
  e.nameOnly = in.u8("только наименование");
  e.units = in.shortText("единицы");
  e.minimum = in.i32("минимум");
  e.maximum = in.i32("максимум");
  e.division = in.i32("цена деления");
  e.smoothing = in.u8("сглаживание");
  e.inverted = in.u8("инверсия");
  e.type = in.i32("тип");
  return e;
}

// Older catalogues knew only name and type. They are name-only entries:
// their scale would be 0..0, which must not be applied to a channel.
NameEntry readOlderEntry(ByteCursor& in) {
  NameEntry e;
  e.name = in.shortText("наименование");
  e.type = in.i32("тип");
  e.units = "В";
  e.nameOnly = 1;
  return e;
}

}  // namespace

// Any index outside 0..kTypeListCount-1 maps to the last code, 9, the "other" item.
int32_t typeCodeOfListIndex(int index) {
  if (index < 0 || index >= kTypeListCount) return kTypeCodeOfListIndex.back();
  return kTypeCodeOfListIndex[size_t(index)];
}

// The loop stops before the last slot, so code 9 and every unknown code, for example 13, land on
// index 11.
int listIndexOfTypeCode(int32_t code) {
  for (int i = 0; i < kTypeListCount - 1; ++i)
    if (kTypeCodeOfListIndex[size_t(i)] == code) return i;
  return kTypeListCount - 1;
}

const std::array<const char*, kTypeListCount>& typeListCaptions() {
  static const std::array<const char*, kTypeListCount> captions{
      "Первичная цепь зажигания",
      "Вторичная цепь зажигания",
      "Форсунка",
      "Датчик положения распредвала",
      "Датчик кислорода",
      "Датчик абсолютного давления (MAP)",
      "Датчик положения коленвала",
      "Датчик синхронизации (1 цилиндр)",
      "Датчик положения дроссельной заслонки",
      "Датчик температуры охлаждающей жидкости",
      "Датчик давления в цилиндре",
      "Прочее",
  };
  return captions;
}

// The cut works on the CP1251 form, so the limit counts characters as the file stores them.
// Converting back lets the editor show exactly what a save would keep.
std::string cutUnits(const std::string& utf8Units) {
  return cp1251::toUtf8(cp1251Cut(utf8Units, kMaxUnitsChars));
}

// The leading zero marks the current layout; an older reader would take it as a count of zero
// entries. Names and units are cut before writing so each fits its short string.
std::vector<uint8_t> serializeNameList(const std::vector<NameEntry>& entries) {
  le::Writer out;
  out.i32(0);
  out.i32(kNameListVersion);
  out.i32(int32_t(entries.size()));
  for (const NameEntry& e : entries) {
    out.shortText(cp1251Cut(e.name, kMaxShortText));
    out.u8(e.nameOnly);
    out.shortText(cp1251Cut(e.units, kMaxUnitsChars));
    out.i32(e.minimum);
    out.i32(e.maximum);
    out.i32(e.division);
    out.u8(e.smoothing);
    out.u8(e.inverted);
    out.i32(e.type);
  }
  return std::move(out.bytes());
}

std::vector<NameEntry> parseNameList(const std::vector<uint8_t>& bytes) {
  ByteCursor in(bytes);
  std::vector<NameEntry> entries;
  // entry stays 0 while the header is read, so the catch can tell a cut header from a cut entry.
  int entry = 0;  // 1-based entry being read, for the message
  try {
    const int32_t first = in.i32("заголовок");
    // A nonzero first word is the older layout's count: a file starting with 3 yields three
    // name-and-type entries. Any bytes after them are ignored.
    if (first != 0) {
      checkCount(first, in.remaining(), kMinOlderEntry);
      for (entry = 1; entry <= first; ++entry) entries.push_back(readOlderEntry(in));
      return entries;
    }
    const int32_t version = in.i32("версия");
    if (version != kNameListVersion) throw NameListError("неизвестная версия файла: " + std::to_string(version));
    const int32_t count = in.i32("число записей");
    checkCount(count, in.remaining(), kMinCurrentEntry);
    for (entry = 1; entry <= count; ++entry) entries.push_back(readCurrentEntry(in));
  } catch (const ShortRead& e) {
    if (entry == 0) throw NameListError(std::string("файл обрывается в заголовке (") + e.field() + ")");
    throw NameListError("файл обрывается на записи " + std::to_string(entry) + " (" + e.field() + ")");
  }
  return entries;
}

NameListLoad loadNameListFile(const std::string& path) {
  NameListLoad load;
  FileBytes file = readFileBytes(path);
  // A missing file keeps the default Missing state with no entries and no message.
  if (file.state == FileBytes::Missing) return load;
  if (file.state == FileBytes::Unreadable) {
    load.state = NameListLoad::Damaged;
    load.message = file.message;
    return load;
  }
  try {
    load.entries = parseNameList(file.bytes);
    load.state = NameListLoad::Loaded;
  } catch (const NameListError& e) {
    load.state = NameListLoad::Damaged;
    load.message = e.what();
  }
  return load;
}

std::string saveNameListFile(const std::string& path, const std::vector<NameEntry>& entries) {
  return writeFileSafely(path, serializeNameList(entries));
}

std::string damagedCopyPath(const std::string& path) { return path + ".bak"; }

// Example: deleting index 3 of 5 returns 2; deleting index 0 returns -1.
int deleteNameEntry(std::vector<NameEntry>& entries, int index) {
  if (index < 0 || index >= int(entries.size())) return -1;
  entries.erase(entries.begin() + index);
  return index - 1;
}

std::vector<NameEntry> starterNameList() {
  // name, units, min, max, division (all x 100), smoothing, type. Limits are
  // what a healthy engine shows with some headroom; division values give
  // four to eight grid steps.
  struct Row {
    const char* name;
    const char* units;
    int32_t min, max, division;
    uint8_t smoothing;
    int32_t type;
  };
  static const Row rows[] = {
      {"Первичная цепь зажигания", "В", 0, 40000, 5000, 0, 1},
      {"Вторичная цепь зажигания", "кВ", -500, 4000, 500, 0, 8},
      {"Ёмкостный датчик высокого напряжения", "кВ", -500, 3000, 500, 0, 8},
      {"Клещи синхронизации (1 цилиндр)", "В", -150, 150, 50, 0, 7},
      {"Форсунка", "В", 0, 8000, 1000, 0, 2},
      {"Датчик положения коленвала", "В", -2000, 2000, 500, 0, 6},
      {"Датчик положения распредвала", "В", 0, 1500, 300, 0, 3},
      {"Датчик кислорода", "В", 0, 100, 20, 1, 4},
      {"Датчик абсолютного давления (MAP)", "В", 0, 500, 100, 1, 5},
      {"Датчик положения дроссельной заслонки", "В", 0, 500, 100, 1, 12},
      {"Датчик температуры охлаждающей жидкости", "В", 0, 500, 100, 1, 10},
      {"Датчик давления в цилиндре", "бар", 0, 2500, 500, 1, 14},
      {"K-line", "В", 0, 1500, 300, 0, 9},
  };
  std::vector<NameEntry> entries;
  // inverted and nameOnly keep their default 0, so choosing any starter entry applies its scale as
  // well as its name.
  for (const Row& r : rows) {
    NameEntry e;
    e.name = r.name;
    e.units = r.units;
    e.minimum = r.min;
    e.maximum = r.max;
    e.division = r.division;
    e.smoothing = r.smoothing;
    e.type = r.type;
    entries.push_back(e);
  }
  return entries;
}

bool initNameListFile(const std::string& path) {
  struct stat st {};
  // A successful stat means a file is already there. A failure with any errno other than ENOENT
  // also returns false without writing, so only a confirmed absence is filled.
  if (::stat(path.c_str(), &st) == 0 || errno != ENOENT) return false;
  std::string error = saveNameListFile(path, starterNameList());
  // saveNameListFile reports failure as text; it is raised here so the caller cannot miss it.
  if (!error.empty()) throw NameListError(error);
  return true;
}
