// Korvid: start-up. Shows the splash, creates the main window, opens a
// recording given on the command line, and runs the program.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include "app/appfiles.h"
#include "app/ui/aboutbox.h"
#include "app/ui/mainUnit.h"
#include "app/ui/startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  prepareApplication(app);

  // Decided before any window reads a file: the names list loads at creation.
  const std::string seeding =
      startProgramFiles(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString());
  if (!seeding.empty()) QMessageBox::warning(nullptr, kProductName, QString::fromStdString(seeding));

  auto* splash = new TAboutBox;
  splash->show();
  QApplication::processEvents();

  TForm1 main;
  main.setAboutBox(splash);  // the about command shows the same box again
  main.show();
  splash->raise();  // the splash stays in front until it closes
  QApplication::processEvents();

  // "Open with": a recording named on the command line opens as the open
  // command would open it.
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1) main.openFromCommand(QFileInfo(arguments[1]).absoluteFilePath());

  QTimer::singleShot(1000, splash, &QWidget::close);
  return QApplication::exec();
}
