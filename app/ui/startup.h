// What the program sets up before its first window: its names (the
// settings store is found by them), its look, and Russian for everything
// Qt shows itself: the buttons of message boxes, the file dialogs, the
// context menus of edits.
#pragma once

class QApplication;

void prepareApplication(QApplication& app);

// Loads Qt's own Russian texts (qtbase_ru from Qt's translations folder) and
// makes Russian the default locale, so dates and sizes in the file dialogs
// read Russian too. False when the translations are not installed: Qt's
// texts then stay English and everything else works.
bool installRussianTranslation(QApplication& app);
