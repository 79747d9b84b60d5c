// Korvid: start-up. Shows the splash, creates the main window, opens a
// recording given on the command line, and runs the program.
#include <QApplication>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include "app/apptheme.h"
#include "app/mainUnit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Korvid");
  QApplication::setApplicationName("Korvid");
  ApplyDarkTheme(app);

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
