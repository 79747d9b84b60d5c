#include "app/startup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/apptheme.h"

void PrepareApplication(QApplication& app) {
  // No display name: the platform would add it to every caption, and the
  // main window's caption is exactly its own.
  QApplication::setOrganizationName("Korvid");
  QApplication::setApplicationName("Korvid");
  ApplyDarkTheme(app);
  InstallRussianTranslation(app);
}

bool InstallRussianTranslation(QApplication& app) {
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  QLocale::setDefault(russian);
  auto* qtTexts = new QTranslator(&app);
  if (!qtTexts->load(russian, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete qtTexts;
    return false;
  }
  return QApplication::installTranslator(qtTexts);
}
