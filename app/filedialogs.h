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
// Asks for the name to save a recording under, or with `shown` Text a text
// export (a name without an extension gets ".txt"); "" on Cancel.
QString chooseFileToSave(QWidget* parent, const QString& caption, const QString& folder,
                         FileFilter shown = FileFilter::Recordings);
