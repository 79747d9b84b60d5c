/*
 * Builds the open and save dialogs from one list of four name filters, ordered so that a
 * FileFilter value minus one is its filter's place in the list. Both functions return the first
 * chosen path, or an empty string when the dialog is cancelled or nothing is chosen.
 */
#include "app/filedialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace {

// In the order of FileFilter.
const QStringList& filters() {
  static const QStringList all{"Все файлы (*)", "Наборы каналов (*.osc)", "Записи (*.osd)", "Текст (*.txt)"};
  return all;
}

QString filterOf(FileFilter filter) { return filters().at(int(filter) - 1); }

}  // namespace

QString chooseFileToOpen(QWidget* parent, const QString& caption, const QString& folder, FileFilter shown) {
  QFileDialog dialog(parent, caption, folder);
  // Recordings is 3, so mid(0, 3) keeps all files, channel sets and recordings.
  dialog.setNameFilters(filters().mid(0, int(FileFilter::Recordings)));  // no text files to open
  dialog.selectNameFilter(filterOf(shown));
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

QString chooseFileToSave(QWidget* parent, const QString& caption, const QString& folder) {
  QFileDialog dialog(parent, caption, folder);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(filters());
  dialog.selectNameFilter(filterOf(FileFilter::Recordings));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}
