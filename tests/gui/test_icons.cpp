// The toolbar icons: every command of the recorder and oscilloscope
// toolbars shows one, with its tooltip; every picture draws, at 16 and at 24
// pixels, in a colour that stands out from the buttons of the dark theme
// and of a light one, and dimmer when disabled.
//
// With KORVID_ICON_SHEET=FILE.png the test also draws every icon at both
// sizes on both themes into FILE.png, for a person to look at.
#include <QPainter>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "app/ui/apptheme.h"
#include "common/ui/icons.h"
#include "app/ui/mainUnit.h"
#include "acquisition/ui/oscpage.h"
#include "app/ui/recorderpage.h"

namespace {

struct Ink {
  int pixels = 0;
  int gray = 0;  // mean gray of the drawn pixels as they look on the button
};

// The icon as the button shows it: drawn over the button's colour.
Ink inkOf(const QPixmap& icon, const QColor& button) {
  QImage shown(icon.size(), QImage::Format_RGB32);
  shown.fill(button);
  QPainter(&shown).drawPixmap(0, 0, icon);
  const QImage alpha = icon.toImage().convertToFormat(QImage::Format_ARGB32);
  Ink ink;
  long long sum = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      if (qAlpha(alpha.pixel(x, y)) < 128) continue;
      ++ink.pixels;
      sum += qGray(shown.pixel(x, y));
    }
  if (ink.pixels) ink.gray = int(sum / ink.pixels);
  return ink;
}

QPalette lightPalette() { return QStyleFactory::create("Fusion")->standardPalette(); }

// The buttons of a page's toolbars that carry a command (not the toolbar's
// own extension arrow).
QList<QToolButton*> commandButtons(QWidget* page) {
  QList<QToolButton*> buttons;
  for (QToolButton* b : page->findChildren<QToolButton*>())
    if (!b->objectName().isEmpty() && !b->objectName().startsWith("qt_")) buttons << b;
  return buttons;
}

void writeSheet(const QString& path) {
  const QStringList names = toolIconNames();
  const int cell = 34;
  QImage sheet(cell * 4 + 8, cell * names.size() + 8, QImage::Format_RGB32);
  QPainter painter(&sheet);
  const QPalette palettes[] = {darkPalette(), lightPalette()};
  for (int p = 0; p < 2; ++p) {
    painter.fillRect(QRect(p * cell * 2, 0, cell * 2 + 4, sheet.height()), palettes[p].color(QPalette::Button));
    for (int i = 0; i < names.size(); ++i) {
      const QIcon icon = toolIcon(names[i], palettes[p]);
      painter.drawPixmap(p * cell * 2 + 6, i * cell + 9, icon.pixmap(16));
      painter.drawPixmap(p * cell * 2 + cell + 2, i * cell + 5, icon.pixmap(24));
    }
  }
  painter.end();
  sheet.save(path);
}

}  // namespace

class TestIcons : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (const QByteArray sheet = qgetenv("KORVID_ICON_SHEET"); !sheet.isEmpty()) writeSheet(QString::fromLocal8Bit(sheet));
  }

  void everyToolbarCommandHasAnIconAndATooltip() {
    TForm1 form;
    const QList<QToolButton*> recorder = commandButtons(form.Recorder), oscilloscope = commandButtons(form.oscPage);
    QCOMPARE(recorder.size(), 21);
    QCOMPARE(oscilloscope.size(), 17);
    for (QToolButton* b : recorder + oscilloscope) {
      QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
      QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->objectName()));
    }
  }

  void iconsReadOnBothThemes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<int>("size");
    const QStringList names = toolIconNames();
    QVERIFY(names.size() >= 30);
    for (const QString& name : names)
      for (int size : {16, 24}) {
        QTest::addRow("%s, dark, %d px", qPrintable(name), size) << name << darkPalette() << size;
        QTest::addRow("%s, light, %d px", qPrintable(name), size) << name << lightPalette() << size;
      }
  }
  void iconsReadOnBothThemes() {
    QFETCH(QString, name);
    QFETCH(QPalette, palette);
    QFETCH(int, size);
    const QIcon icon = toolIcon(name, palette);
    const QColor buttonColor = palette.color(QPalette::Button);
    const Ink normal = inkOf(icon.pixmap(size, QIcon::Normal), buttonColor);
    const Ink disabled = inkOf(icon.pixmap(size, QIcon::Disabled), buttonColor);
    const int button = qGray(buttonColor.rgb());
    // Enough strokes to make out a shape, not a filled blot.
    QVERIFY2(normal.pixels >= size * size / 12, qPrintable(QString::number(normal.pixels)));
    QVERIFY2(normal.pixels <= size * size * 3 / 5, qPrintable(QString::number(normal.pixels)));
    QVERIFY2(std::abs(normal.gray - button) > 100, qPrintable(QString("%1 on %2").arg(normal.gray).arg(button)));
    QVERIFY(std::abs(disabled.gray - button) < std::abs(normal.gray - button));
  }

  void aMissingPictureIsNoIcon() { QVERIFY(toolIcon("no-such-icon").isNull()); }
};

QTEST_MAIN(TestIcons)
#include "test_icons.moc"
