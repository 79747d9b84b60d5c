// Message boxes of the application's dialogs, in one place: the buttons get
// their Russian captions here, and tests answer the boxes instead of a
// person (a modal box under the offscreen platform would wait forever).
#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace userprompt {

// A message with an OK button.
void Message(QWidget* parent, const QString& text);
// A question with Yes and No; true for Yes.
bool YesNo(QWidget* parent, const QString& question);

// Replaces the boxes (tests); empty functions bring the boxes back.
void SetHandlers(std::function<void(const QString& text)> message,
                 std::function<bool(const QString& question)> yesNo);

}  // namespace userprompt
