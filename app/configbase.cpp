#include "app/configbase.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/appfiles.h"
#include "common/bytecursor.h"
#include "common/filebytes.h"
#include "app/namelist.h"
#include "recording/lebytes.h"

namespace {

constexpr size_t kMaxShortText = 255;
constexpr size_t kMagicBytes = 13;
// Smallest folder and entry: empty texts and the count.
constexpr size_t kMinFolder = 1 + 1 + 4;
constexpr size_t kMinEntry = 1 + 1 + 1;

void writeText(le::Writer& out, const std::string& utf8) { out.shortText(cp1251Cut(utf8, kMaxShortText)); }

// A count the rest of the file cannot hold is damage; refusing it keeps a
// flipped bit from asking for gigabytes.
int32_t readCount(ByteCursor& in, size_t minRecord, const char* field) {
  const int32_t count = in.i32(field);
  if (count < 0 || size_t(count) > in.remaining() / minRecord) throw ShortRead(field);
  return count;
}

template <typename List>
int deleteAt(List& list, int index) {
  if (index < 0 || index >= int(list.size())) return -1;
  list.erase(list.begin() + index);
  if (list.empty()) return -1;
  return index > 0 ? index - 1 : 0;
}

template <typename List>
int moveAt(List& list, int index, int step) {
  const int to = index + step;
  if (index < 0 || index >= int(list.size()) || to < 0 || to >= int(list.size())) return index;
  std::swap(list[size_t(index)], list[size_t(to)]);
  return to;
}

}  // namespace

std::vector<uint8_t> serializeConfigBase(const ConfigBase& base) {
  le::Writer out;
  out.raw(kConfigBaseMagic, kMagicBytes);
  out.u8(kConfigBaseVersion);
  out.i32(int32_t(base.size()));
  for (const TCFGDataItem& folder : base) {
    writeText(out, folder.Description);
    writeText(out, folder.Name);
    out.i32(int32_t(folder.Items.size()));
    for (const TCFGDataSubItem& entry : folder.Items) {
      writeText(out, entry.Description);
      writeText(out, entry.Name);
      writeText(out, entry.File);
    }
  }
  return std::move(out.bytes());
}

ConfigBaseLoad parseConfigBase(const std::vector<uint8_t>& bytes) {
  ConfigBaseLoad load;
  load.state = ConfigBaseLoad::Damaged;
  if (bytes.size() < kMagicBytes || std::memcmp(bytes.data(), kConfigBaseMagic, kMagicBytes) != 0) return load;
  ByteCursor in(bytes);
  ConfigBase base;
  try {
    in.raw(kMagicBytes, "заголовок");
    in.u8("версия");
    const int32_t folders = readCount(in, kMinFolder, "число папок");
    for (int32_t f = 0; f < folders; ++f) {
      TCFGDataItem folder;
      folder.Description = in.shortText("описание папки");
      folder.Name = in.shortText("название папки");
      const int32_t entries = readCount(in, kMinEntry, "число записей");
      for (int32_t e = 0; e < entries; ++e) {
        TCFGDataSubItem entry;
        entry.Description = in.shortText("описание");
        entry.Name = in.shortText("название");
        entry.File = in.shortText("файл");
        folder.Items.push_back(std::move(entry));
      }
      base.push_back(std::move(folder));
    }
  } catch (const ShortRead&) {
    return load;
  }
  load.state = ConfigBaseLoad::Loaded;
  load.base = std::move(base);
  return load;
}

ConfigBaseLoad loadConfigBase(const std::string& path) {
  const FileBytes file = readFileBytes(path);
  if (file.state == FileBytes::Missing) return {};
  if (file.state == FileBytes::Unreadable) return {ConfigBaseLoad::Damaged, {}};
  return parseConfigBase(file.bytes);
}

std::string saveConfigBase(const std::string& path, const ConfigBase& base, bool keepDamagedFile) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  if (error) return "не удалось создать папку " + folder.string() + ": " + error.message();
  if (keepDamagedFile && std::filesystem::exists(path, error)) {
    std::filesystem::copy_file(path, damagedCopyPath(path), std::filesystem::copy_options::overwrite_existing, error);
    if (error) return "не удалось сохранить копию повреждённого файла: " + error.message();
  }
  return writeFileSafely(path, serializeConfigBase(base));
}

std::string configBasePath() { return configFolder() + "/" + kConfigBaseFileName; }

std::vector<ConfigMenuItem> configMenuOf(const ConfigBase& base) {
  std::vector<ConfigMenuItem> menu;
  for (const TCFGDataItem& folder : base) {
    ConfigMenuItem item;
    item.caption = folder.Name;
    item.entries = folder.Items;
    item.tag = folder.Items.empty() ? 0 : 1;
    menu.push_back(std::move(item));
  }
  return menu;
}

int addFolder(ConfigBase& base) {
  base.push_back(TCFGDataItem{"", "...", {}});
  return int(base.size()) - 1;
}

int deleteFolder(ConfigBase& base, int index) { return deleteAt(base, index); }
int moveFolder(ConfigBase& base, int index, int step) { return moveAt(base, index, step); }

int addEntry(TCFGDataItem& folder) {
  folder.Items.push_back(TCFGDataSubItem{"", "", "..."});
  return int(folder.Items.size()) - 1;
}

int deleteEntry(TCFGDataItem& folder, int index) { return deleteAt(folder.Items, index); }
int moveEntry(TCFGDataItem& folder, int index, int step) { return moveAt(folder.Items, index, step); }
