// Korvid: start-up. Shows the splash, creates the main window, opens a
// recording given on the command line, and runs the program.
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include "app/appfiles.h"
#include "app/apptheme.h"
#include "app/mainUnit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Korvid");
  QApplication::setApplicationName("Korvid");
  // Ties the windows to korvid.desktop and its icon once installed.
  QGuiApplication::setDesktopFileName("korvid");
  QApplication::setWindowIcon(QIcon::fromTheme("korvid"));
  ApplyDarkTheme(app);

  // Decided before any window reads a file: the names list loads at creation.
  const std::string seeding =
      startProgramFiles(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString());
  if (!seeding.empty()) QMessageBox::warning(nullptr, kProductName, QString::fromStdString(seeding));

  auto* splash = new TAboutBox;
  splash->show();
  QApplication::processEvents();

  TForm1 main;
  QApplication::setApplicationDisplayName(kProductName);
  main.show();
  splash->raise();  // the splash stays in front until it closes
  QApplication::processEvents();

  // "Open with": a recording named on the command line opens as the open
  // command would open it.
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1) main.OpenFromCommand(QFileInfo(arguments[1]).absoluteFilePath());

  QTimer::singleShot(1000, splash, [splash] {
    splash->close();
    splash->deleteLater();
  });
  return QApplication::exec();
}
