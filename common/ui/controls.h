// The program's small controls, built the same way everywhere: flat tool
// buttons named after their control, and the editable boxes of the time
// bases.
#pragma once
#include <QComboBox>
#include <QString>
#include <QStringList>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QToolButton;

// A flat tool button showing the icon `iconName` (see icons.h); the hint is
// its tooltip and, for screen readers, its text.
QToolButton* makeToolButton(const char* objectName, const char* iconName, const QString& hint, bool checkable);
// A flat button with a caption instead of an icon.
QToolButton* makeTextButton(const char* objectName, const QString& text, const QString& hint);
// A button whose caption changes with a state (Запуск / Стоп) keeps the
// width of its widest caption, so that the controls after it in a wrapping
// bar do not move when it changes.
void keepWidthForCaptions(QToolButton* button, const QStringList& captions);
// The bottom row of a dialog: an accepting and a rejecting button at its
// right, named and captioned as given, neither taking Return from the fields
// unless `acceptIsDefault`.
QHBoxLayout* dialogButtonRow(QDialog& dialog, QPushButton*& accept, const char* acceptName, const QString& acceptText,
                             QPushButton*& reject, const char* rejectName, const QString& rejectText,
                             bool acceptIsDefault = true);
// Pixels of the toolbar icons: big enough to tell them apart, small enough
// for one row on an 800-pixel screen.
constexpr int kToolIconPixels = 20;

// An editable choice box whose text takes effect once per entry: Return, a
// choice from its list (or the arrow keys), or leaving the box by Tab or a
// click elsewhere with a text that changed. Typed text never joins the list
// and is never completed from it, so what the user types is what is read.
//
// A handler that shows a message box takes the focus from the box; that
// is not an entry, so one Return gives one run of the handler.
class EntryBox : public QComboBox {
  Q_OBJECT

 public:
  explicit EntryBox(QWidget* parent = nullptr);

  // Selects the next (+1) or previous (-1) list item and enters it. Nothing
  // happens (false) when the text is not a list item or the list ends there.
  bool step(int direction);

 signals:
  void entered();

 protected:
  // The box keeps the keyboard focus and hands keys to its line edit
  // itself; Return and the focus changes are taken here, before that.
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void enter();

  QString lastEntered_;  // the text after the last entry, or when the box got the focus
};

// An entry box named objectName offering `items`, wide enough for
// `minimumChars`.
template <typename Items>
EntryBox* makeEntryBox(const char* objectName, const Items& items, int minimumChars) {
  auto* box = new EntryBox;
  box->setObjectName(objectName);
  for (const char* item : items) box->addItem(item);
  box->setMinimumContentsLength(minimumChars);
  return box;
}
