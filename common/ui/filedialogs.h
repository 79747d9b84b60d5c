// The file dialogs of recordings and channel sets, with one list of
// filters. Commands rely on the filters' places, counted from 1: the open
// dialogs offer 2 = channel sets and 3 = recordings, the save dialog 2 =
// "osc", 3 = "osd" and 4 = "txt".
#pragma once
#include <QString>

class QWidget;

enum class FileFilter { AllFiles = 1, ChannelSets = 2, Recordings = 3, Text = 4 };

// Asks for an existing file, starting in `folder` with the filter `shown`;
// "" on Cancel.
QString chooseFileToOpen(QWidget* parent, const QString& caption, const QString& folder, FileFilter shown);
// Asks for a name to save under (SaveDialog1): the filter `shown` selected,
// `defaultSuffix` added to a name typed without one; the dialog starts at
// `startPath`, a folder or a file name offered again. "" on Cancel.
QString chooseFileToSave(QWidget* parent, const QString& caption, const QString& startPath,
                         FileFilter shown = FileFilter::Recordings, const QString& defaultSuffix = "osd");
// Asks for the name of a picture of the window (SaveDialog2): JPEG or BMP.
QString choosePictureToSave(QWidget* parent, const QString& startPath);
// Asks for a configuration file of `folder`, preset to `current`.
QString chooseConfigFile(QWidget* parent, const QString& folder, const QString& current);
