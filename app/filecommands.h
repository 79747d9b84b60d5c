// The rules of the file commands that need no window: the save options and
// the dialog filter they lead to, the channel set of the channel table, the
// motor tester's text export and which picture format a file name asks for.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/ranges.h"
#include "acquisition/motordisplay.h"
#include "recording/recformat.h"

class ChannelTableModel;

// --- Save options (TSaveOptionsForm) ---
struct SaveOptions {
  bool ConfigOnly = false;  // only the channel set of the channel table
  bool Filter = false;      // the samples as the spike filter shows them
  bool Marker = false;      // only the stretch between the selected markers
  bool Compress = false;    // handed to the writer, which writes uncompressed files
  bool AsTextFile = false;
  bool asTextFileEnabled = true;
};

// Which controls of the options window may be used: Marker and Filter only
// without ConfigOnly, Marker also only with two markers selected; the text
// form neither with ConfigOnly nor with Filter.
struct SaveOptionsEnabled {
  bool Marker = false;
  bool Filter = true;
  bool AsTextFile = true;
};
SaveOptionsEnabled saveOptionsEnabled(const SaveOptions& options, bool twoMarkersSelected);

// The save dialog's filter (its place, counted from 1) and default extension.
struct SaveDialogChoice {
  int filterIndex = 3;
  std::string extension = "osd";
  bool operator==(const SaveDialogChoice&) const = default;
};
SaveDialogChoice saveDialogChoiceOf(const SaveOptions& options);

// --- Channel set ---
// The enabled lines of the channel table in ascending order, with the
// bounds of each line's range from the range table. Texts as CP1251.
std::vector<ChannelDescriptor> channelSetOf(const ChannelTableModel& table,
                                            const RangeDescriptors& ranges = RangeTable);
// The frames per block a channel-set file names.
constexpr int32_t kChannelSetSamplesPerBlock = 100000;

// --- Motor tester results as text ---
// "count=N" (-1 before any test), the heading, then one line per cylinder
// with its five texts in the heading's order; lines end in CR LF. UTF-8.
std::string motorTesterReport(const MotorTexts& results);
// The file name with its extension replaced (or added): "a/b.osd" -> "a/b.txt".
std::string withExtension(const std::string& path, const std::string& extension);

// --- Pictures ---
enum class PictureFormat { Bmp, Jpeg };
// ".bmp" in any letter case is a Windows bitmap; anything else, no
// extension included, is a JPEG.
PictureFormat pictureFormatOf(const std::string& path);
