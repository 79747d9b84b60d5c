// Answers the program's own modal windows in tests as a person would: a
// watcher looks for the next modal window of a type and hands it to a
// function that clicks, types or closes it.
#pragma once
#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

// Types text into a widget key by key, as a keyboard does; unlike
// QTest::keyClicks it takes any letter, Cyrillic included.
inline void typeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

template <typename Window>
class ModalAnswerer : public QObject {
 public:
  using Answer = std::function<void(Window*)>;
  // Each Window that is shown is answered by the next function, once its
  // own event loop runs; once they are used up, windows are left alone.
  explicit ModalAnswerer(QList<Answer> answers) : answers_(std::move(answers)) { qApp->installEventFilter(this); }
  ~ModalAnswerer() override { qApp->removeEventFilter(this); }
  int answered = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<Window*>(watched);
    if (window && event->type() == QEvent::Show && !answers_.isEmpty()) {
      Answer answer = answers_.takeFirst();
      QPointer<Window> shown = window;
      QTimer::singleShot(0, this, [this, shown, answer] {
        if (!shown) return;
        ++answered;
        answer(shown);
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QList<Answer> answers_;
};

// What a file dialog offered when it was shown.
struct FileDialogSeen {
  QString filter;          // the selected name filter
  QString suffix;          // the default suffix
  QStringList startFiles;  // the names it offered (the start path)
};

// Answers file dialogs with the given paths in turn ("" cancels) and notes
// what each one offered.
class FileDialogAnswerer {
 public:
  explicit FileDialogAnswerer(const QStringList& paths) : answerer_(answersFor(paths, seen_)) {}
  const QList<FileDialogSeen>& seen() const { return *seen_; }

 private:
  static QList<std::function<void(QFileDialog*)>> answersFor(const QStringList& paths,
                                                             const std::shared_ptr<QList<FileDialogSeen>>& seen) {
    QList<std::function<void(QFileDialog*)>> answers;
    for (const QString& path : paths)
      answers << [path, seen](QFileDialog* dialog) {
        seen->append({dialog->selectedNameFilter(), dialog->defaultSuffix(), dialog->selectedFiles()});
        if (path.isEmpty()) {
          dialog->reject();
          return;
        }
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");  // as the dialog's own button does
      };
    return answers;
  }
  // Declared first: the answers share it.
  std::shared_ptr<QList<FileDialogSeen>> seen_ = std::make_shared<QList<FileDialogSeen>>();
  ModalAnswerer<QFileDialog> answerer_;
};
