/*
 * Builds Qt's own (non-native) file dialogs for opening recordings and channel sets, saving them,
 * saving a window picture and choosing a configuration file. Each public function makes a
 * QFileDialog on the stack and passes it to prepare, which installs the proxy model that writes
 * the size, type and date columns in Russian and fits the dialog and its columns to the screen.
 * The function then sets its filters and mode, and run shows it modally. Filters come from one
 * list indexed by the FileFilter values counted from 1, so the list's order and the enum's values
 * must agree.
 */
#include "common/ui/filedialogs.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <QStringList>
#include <QTreeView>

namespace {

// In the order of FileFilter.
const QStringList& filters() {
  // Place i holds FileFilter value i + 1; filterOf depends on this order.
  static const QStringList all{"Все файлы (*)", "Наборы каналов (*.osc)", "Записи (*.osd)", "Текст (*.txt)"};
  return all;
}

// FileFilter::Recordings (3) reads place 2, the "*.osd" filter; a value outside 1 to 4 is outside
// the list.
QString filterOf(FileFilter filter) { return filters().at(int(filter) - 1); }

// The size, type and date columns of the dialog's file list in Russian
// whatever the system's locale: Qt fills them from the system locale and
// the MIME database, which give "KiB", English month names under a C
// locale, and "unknown" for our own files.
class RussianFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  // Only the display text of columns 1 to 3 is replaced; the name column, other roles such as
  // icons and sort data, and any source model other than QFileSystemModel pass through as Qt gives
  // them.
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
      return QIdentityProxyModel::data(index, role);
    // The QFileSystemModel calls take the source model's index, not the proxy's.
    const QModelIndex source = mapToSource(index);
    const bool folder = files->isDir(source);
    switch (index.column()) {
      case 1:
        // Folders get an empty size cell rather than a size of 0.
        return folder ? QString() : sizeText(files->size(source));
      case 2:
        return folder ? QStringLiteral("Папка") : typeText(files->fileInfo(source).suffix());
      default:
        // The fixed pattern keeps day.month.year order whatever the locale.
        return QLocale().toString(files->lastModified(source), QStringLiteral("dd.MM.yyyy hh:mm"));
    }
  }

 private:
  // The steps are powers of 1024; kilobytes are rounded to the nearest whole: 1536 bytes gives
  // (1536 + 512) / 1024 = 2 КБ and 1535 gives 1; 1572864 bytes gives 1.5 МБ; from 1024 MB on the
  // text is in ГБ.
  static QString sizeText(qint64 bytes) {
    if (bytes < 1024) return QStringLiteral("%1 байт").arg(bytes);
    if (bytes < 1024 * 1024) return QStringLiteral("%1 КБ").arg((bytes + 512) / 1024);
    const double megabytes = double(bytes) / (1024 * 1024);
    // QLocale chooses the decimal separator, so one and a half megabytes may read "1,5".
    if (megabytes < 1024) return QStringLiteral("%1 МБ").arg(QLocale().toString(megabytes, 'f', 1));
    return QStringLiteral("%1 ГБ").arg(QLocale().toString(megabytes / 1024, 'f', 1));
  }

  // The suffix is matched without regard to case, but the fallback shows it as written, so
  // "data.DAT" reads "Файл DAT".
  static QString typeText(const QString& suffix) {
    const QString lower = suffix.toLower();
    if (lower == "osd") return QStringLiteral("Запись");
    if (lower == "osc") return QStringLiteral("Набор каналов");
    if (lower == "txt") return QStringLiteral("Текст");
    if (lower == "cfg") return QStringLiteral("Конфигурация");
    if (lower == "jpg" || lower == "jpeg" || lower == "bmp") return QStringLiteral("Рисунок");
    return suffix.isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл %1").arg(suffix);
  }
};

// Room for the columns without cutting them, inside a small screen: the
// name takes what the size, type and date leave.
void prepare(QFileDialog& dialog) {
  // The proxy model and the search for the "treeView" child apply only to Qt's widget dialog, so
  // the native one is switched off first.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The dialog parents the proxy, so it is deleted with the dialog.
  dialog.setProxyModel(new RussianFileColumns(&dialog));
  // 780 by 480 is capped at nine tenths of the primary screen's free area: a 800 by 600 area
  // allows 720 by 540, giving 720 by 480.
  QSize size(780, 480);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  dialog.resize(size);
  // Without that child the dialog keeps Qt's own column widths.
  if (auto* list = dialog.findChild<QTreeView*>("treeView")) {  // the dialog's detail view
    const QFontMetrics metrics(list->font());
    const int padding = 3 * metrics.averageCharWidth();
    QHeaderView* header = list->header();
    // The name column takes the room left over; the other three are fixed to a sample text plus
    // three average character widths.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->resizeSection(1, metrics.horizontalAdvance("9999 КБ") + padding);
    header->resizeSection(2, metrics.horizontalAdvance("Набор каналов") + padding);
    header->resizeSection(3, metrics.horizontalAdvance("00.00.0000 00:00") + padding);
  }
}

QString run(QFileDialog& dialog) {
  // Cancel or an empty selection gives a null QString, which callers test as "".
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

}  // namespace

QString chooseFileToOpen(QWidget* parent, const QString& caption, const QString& folder, FileFilter shown) {
  QFileDialog dialog(parent, caption, folder);
  prepare(dialog);
  // mid(0, 3) keeps "all files", channel sets and recordings and leaves out text files.
  dialog.setNameFilters(filters().mid(0, int(FileFilter::Recordings)));  // no text files to open
  dialog.selectNameFilter(filterOf(shown));
  // Only an existing file can be accepted.
  dialog.setFileMode(QFileDialog::ExistingFile);
  return run(dialog);
}

QString chooseFileToSave(QWidget* parent, const QString& caption, const QString& startPath, FileFilter shown,
                         const QString& defaultSuffix) {
  // startPath may be a folder or a file name, which the dialog then offers again.
  QFileDialog dialog(parent, caption, startPath);
  prepare(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(filters());
  dialog.selectNameFilter(filterOf(shown));
  // The suffix is added only when the typed name has none.
  dialog.setDefaultSuffix(defaultSuffix);
  return run(dialog);
}

QString choosePictureToSave(QWidget* parent, const QString& startPath) {
  QFileDialog dialog(parent, "Сохранить изображение окна", startPath);
  prepare(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({"Изображения JPEG (*.jpg *.jpeg)", "Рисунки BMP (*.bmp)"});
  // A name typed without an extension is saved as JPEG.
  dialog.setDefaultSuffix("jpg");
  return run(dialog);
}

QString chooseConfigFile(QWidget* parent, const QString& folder, const QString& current) {
  QFileDialog dialog(parent, "Файл конфигурации", folder);
  prepare(dialog);
  dialog.setNameFilters({"Конфигурации (*.cfg)", "Все файлы (*)"});
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Presets the dialog on the file now in use.
  if (!current.isEmpty()) dialog.selectFile(current);
  return run(dialog);
}
