// The main window as the page tests use it: shown on one page, its message
// boxes answered into a list instead of waiting for a person.
#pragma once
#include <QStringList>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "app/ui/mainUnit.h"
#include "common/ui/userprompt.h"

inline std::unique_ptr<TForm1> shownMainWindow(Page page, QSize size) {
  auto form = std::make_unique<TForm1>();
  form->resize(size);
  form->PageControl1->setCurrentIndex(int(page));
  form->show();
  if (!QTest::qWaitForWindowExposed(form.get())) qWarning("the window was not exposed");
  return form;
}

// Messages go into `messages`; every question is answered No.
inline void collectMessages(QStringList& messages) {
  messages.clear();
  userprompt::setHandlers([&messages](const QString& text) { messages << text; },
                          [](const QString&) { return false; });
}
