// Message boxes of the application's windows, in one place, so that tests
// can answer them instead of a person where a real box is in the way (a
// modal box under the offscreen platform waits for a click). The buttons
// speak Russian through Qt's translations (see startup.h).
#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace userprompt {

enum class Answer { Yes, No, Cancel };

// A message with an OK button.
void message(QWidget* parent, const QString& text);
// A question with Yes and No (No is the default); true for Yes.
bool yesNo(QWidget* parent, const QString& question);
// A question with Yes, No and Cancel (Yes is the default); closing the box
// is Cancel.
Answer yesNoCancel(QWidget* parent, const QString& question);

// Replaces the boxes (tests); empty functions bring the boxes back.
void setHandlers(std::function<void(const QString& text)> message, std::function<bool(const QString& question)> yesNo,
                 std::function<Answer(const QString& question)> yesNoCancel = nullptr);

}  // namespace userprompt
