#include "app/ui/startup.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <clocale>

#include "app/ui/apptheme.h"

void prepareApplication(QApplication& app) {
  // No display name: the platform would add it to every caption, and the
  // main window's caption is exactly its own.
  QApplication::setOrganizationName("Korvid");
  QApplication::setApplicationName("Korvid");
  // Ties the windows to korvid.desktop and its icon once installed.
  QGuiApplication::setDesktopFileName("korvid");
  QApplication::setWindowIcon(QIcon::fromTheme("korvid"));
  // Qt has set the C library to the user's locale; under a Russian one it
  // would write and read numbers with a comma, and the program's files and
  // texts use a full stop.
  std::setlocale(LC_NUMERIC, "C");
  applyDarkTheme(app);
  installRussianTranslation(app);
}

namespace {

// Qt's Russian texts keep the Latin "OK" on standard buttons; Russian
// writes it in Cyrillic letters. Installed after Qt's own translation, so
// it is asked first.
class CyrillicOk : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (qstrcmp(context, "QPlatformTheme") == 0 && (qstrcmp(source, "OK") == 0 || qstrcmp(source, "&OK") == 0))
      return QStringLiteral("ОК");
    return QString();
  }
  bool isEmpty() const override { return false; }
};

}  // namespace

bool installRussianTranslation(QApplication& app) {
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  QLocale::setDefault(russian);
  auto* qtTexts = new QTranslator(&app);
  if (!qtTexts->load(russian, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete qtTexts;
    return false;
  }
  return QApplication::installTranslator(qtTexts) && QApplication::installTranslator(new CyrillicOk(&app));
}
