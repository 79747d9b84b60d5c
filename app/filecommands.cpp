#include "app/filecommands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "app/channeltable.h"
#include "common/filebytes.h"

SaveOptionsEnabled saveOptionsEnabled(const SaveOptions& options, bool twoMarkersSelected) {
  SaveOptionsEnabled enabled;
  enabled.Filter = !options.ConfigOnly;
  enabled.Marker = !options.ConfigOnly && twoMarkersSelected;
  enabled.AsTextFile = !options.ConfigOnly && !options.Filter;
  return enabled;
}

SaveDialogChoice saveDialogChoiceOf(const SaveOptions& options) {
  SaveDialogChoice choice;
  if (options.ConfigOnly) choice = {2, "osc"};
  if (options.asTextFileEnabled && options.AsTextFile) choice = {4, "txt"};
  return choice;
}

std::vector<ChannelDescriptor> channelSetOf(const ChannelTableModel& table, const RangeDescriptors& ranges) {
  std::vector<ChannelDescriptor> set;
  for (int line = 1; line <= kInputLines; ++line) {
    if (!table.enabled(line)) continue;
    ChannelDescriptor d;
    d.id = uint8_t(line);
    d.name = cp1251Cut(table.name(line), 255);
    const int range = table.range(line);
    d.rangeCode = uint8_t(std::clamp(range, 0, 255));
    d.minValue = ranges.Bottom(range);
    d.maxValue = ranges.Top(range);
    d.typeCode = table.type(line);
    d.comment = cp1251Cut(table.comment(line), 255);
    set.push_back(std::move(d));
  }
  return set;
}

std::string motorTesterReport(const MotorTexts& results) {
  std::string text = "count=" + std::to_string(results.count) + "\r\n";
  text += "цилиндр     макс_пр     мин_пр     пробой    горение   длит\r\n";
  const int count = std::min(results.count, int(results.cylinder.size()));
  for (int k = 1; k <= count; ++k) {
    const auto& t = results.cylinder[size_t(k - 1)];
    text += std::to_string(k) + "          " + t[0] + "     " + t[1] + "      " + t[2] + "    " + t[3] + "    " + t[4] +
            " \r\n";
  }
  return text;
}

std::string withExtension(const std::string& path, const std::string& extension) {
  return std::filesystem::path(path).replace_extension(extension).string();
}

PictureFormat pictureFormatOf(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  return extension == ".BMP" ? PictureFormat::Bmp : PictureFormat::Jpeg;
}
