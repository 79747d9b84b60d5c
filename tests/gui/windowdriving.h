// Driving the main window in a test as a person does: showing it active and
// choosing items of its menus.
#pragma once
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

inline void activate(QWidget& window) {
  window.show();
  QApplication::setActiveWindow(&window);
  if (!QTest::qWaitForWindowActive(&window)) qWarning("the window did not become active");
}

// Clicks an item of a menu of the menu bar.
inline void chooseFromMenuBar(QMainWindow& window, QAction* item) {
  QMenuBar* bar = window.menuBar();
  for (QAction* top : bar->actions()) {
    QMenu* menu = top->menu();
    if (!menu || !menu->actions().contains(item)) continue;
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(top).center());
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
    return;
  }
  QFAIL("the item is in no menu of the menu bar");
}
