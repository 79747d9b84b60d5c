/*
 * Runs the names-list window. The list widget shows entries_, the command buttons change entries_
 * through the shared editor form, and save() writes it to path_. savedEntries_ remembers what the
 * file holds. Every change ends in refill(), which rebuilds the lines and, through
 * updateCommands(), the enabled buttons and the details line. Closing goes through done(), where
 * closeQuery() compares entries_ with savedEntries_ and may save, drop or refuse. A chosen line is
 * copied to result_ before accept(), so chosen() and chooseName() read it after exec() returns
 * Accepted.
 */
#include "app/ui/namelistform.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "app/appfiles.h"
#include "app/ui/nameeditform.h"
#include "common/ui/userprompt.h"
#include "recording/formatfloat.h"

namespace {

QPushButton* commandButton(const QString& text, const QString& objectName, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(objectName);
  // Enter belongs to the list (it chooses the selected line), not to
  // whichever button has the focus.
  button->setAutoDefault(false);
  return button;
}

// The entry keeps its numbers in hundredths, so 1250 reaches the pattern "0.00" as 12.5.
QString number(int32_t hundredths) { return QString::fromStdString(formatFloat("0.00", hundredths / 100.0)); }

QString nativePath(const QString& path) { return QDir::toNativeSeparators(path); }

}  // namespace

// A missing editor is made with this window as its Qt parent, so it goes with the list; a given
// editor stays with the caller.
TNamelistfrom::TNamelistfrom(TNameEditForm* editor, QWidget* parent, const QString& path)
    : QDialog(parent),
      editor_(editor ? editor : new TNameEditForm(this)),
      path_(path.isEmpty() ? QString::fromStdString(programFile(kNameListFileName)) : path) {
  setObjectName("TNamelistfrom");
  setWindowTitle(QStringLiteral("Список наименований каналов"));
  // The default shows the editor modally and answers true for OK; tests assign a function that
  // answers without a window.
  runEditor = [](TNameEditForm& form) { return form.exec() == QDialog::Accepted; };

  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  // With single selection, selectedIndex() sees at most one item.
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setMinimumSize(380, 300);
  detailsLabel = new QLabel(this);
  detailsLabel->setObjectName("DetailsLabel");
  detailsLabel->setWordWrap(true);
  detailsLabel->setMinimumHeight(detailsLabel->fontMetrics().lineSpacing() * 2);

  ACSpeedButton2 = commandButton(QStringLiteral("Добавить…"), "ACSpeedButton2", this);
  ACSpeedButton1 = commandButton(QStringLiteral("Изменить…"), "ACSpeedButton1", this);
  ACSpeedButton3 = commandButton(QStringLiteral("Удалить"), "ACSpeedButton3", this);
  SpeedButton2 = commandButton(QStringLiteral("Сохранить"), "SpeedButton2", this);
  SpeedButton2->setToolTip(QStringLiteral("Записать список в файл %1").arg(nativePath(path_)));
  okButton = commandButton(QStringLiteral("Выбрать"), "OkButton", this);
  cancelButton = commandButton(QStringLiteral("Отмена"), "CancelButton", this);

  auto* commands = new QVBoxLayout;
  commands->addWidget(ACSpeedButton2);
  commands->addWidget(ACSpeedButton1);
  commands->addWidget(ACSpeedButton3);
  commands->addSpacing(16);
  commands->addWidget(SpeedButton2);
  commands->addStretch(1);
  auto* body = new QHBoxLayout;
  body->addWidget(ListBox1, 1);
  body->addLayout(commands);
  auto* closing = new QHBoxLayout;
  closing->addStretch(1);
  closing->addWidget(okButton);
  closing->addWidget(cancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addWidget(detailsLabel);
  layout->addLayout(closing);

  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { choose(); });
  connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] { updateCommands(); });
  connect(ACSpeedButton2, &QPushButton::clicked, this, [this] { ACSpeedButton2Click(); });
  connect(ACSpeedButton1, &QPushButton::clicked, this, [this] { ACSpeedButton1Click(); });
  connect(ACSpeedButton3, &QPushButton::clicked, this, [this] { ACSpeedButton3Click(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(okButton, &QPushButton::clicked, this, [this] { choose(); });
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

  // Loading here makes entries_ and savedEntries_ equal, so a fresh window has no unsaved changes.
  load();
}

int TNamelistfrom::selectedIndex() const {
  const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
  // The row of the selected item is used, not the current row, so a current row without a
  // selection counts as none.
  return selected.isEmpty() ? -1 : ListBox1->row(selected.first());
}

void TNamelistfrom::selectIndex(int index) {
  // Any index outside the list clears both the selection and the current row. An example is -1, or
  // the old count after the last line was deleted.
  if (index < 0 || index >= ListBox1->count()) {
    ListBox1->clearSelection();
    ListBox1->setCurrentRow(-1);
  } else {
    ListBox1->setCurrentRow(index);
  }
  // Called directly as well, because clearing a selection that is already empty emits no selection
  // change.
  updateCommands();
}

void TNamelistfrom::load() {
  const NameListLoad load = loadNameListFile(path_.toStdString());
  entries_ = load.entries;
  savedEntries_ = entries_;
  // The flag stays set until a save manages to keep a copy of the damaged file.
  keepDamagedFile_ = load.state == NameListLoad::Damaged;
  refill();
  if (keepDamagedFile_) {
    const QString backup = nativePath(QString::fromStdString(damagedCopyPath(path_.toStdString())));
    // At start-up the window is not shown yet; the box then stands alone.
    userprompt::message(isVisible() ? this : nullptr,
                        QStringLiteral("Файл списка наименований «%1» повреждён: %2.\n\n"
                                       "Список открыт пустым, файл оставлен как есть. "
                                       "При сохранении списка он будет сохранён под именем «%3».")
                            .arg(nativePath(path_), QString::fromStdString(load.message), backup));
  }
}

void TNamelistfrom::refill() {
  ListBox1->clear();
  // Every line gets the same height; a width of 0 leaves the width to the list.
  const int lineHeight = ListBox1->fontMetrics().height() + 6;  // a little air between lines
  for (const NameEntry& entry : entries_) {
    auto* item = new QListWidgetItem(QString::fromStdString(entry.name), ListBox1);
    item->setSizeHint(QSize(0, lineHeight));
  }
  // Clearing dropped the selection, so the buttons and the details follow the now empty selection.
  updateCommands();
}

void TNamelistfrom::updateCommands() {
  const int index = selectedIndex();
  const bool selected = index >= 0;
  ACSpeedButton1->setEnabled(selected);
  ACSpeedButton3->setEnabled(selected);
  okButton->setEnabled(selected);
  // The index is a list row, and refill() keeps the rows one for one with entries_.
  detailsLabel->setText(selected ? lineText(entries_[size_t(index)]) : QString());
}

QString TNamelistfrom::lineText(const NameEntry& e) const {
  // The entry's type code is turned into a position in the type list to find its caption.
  const QString type = QString::fromUtf8(typeListCaptions()[size_t(listIndexOfTypeCode(e.type))]);
  QString text = QStringLiteral("Тип: %1 (код %2)").arg(type).arg(e.type);
  // A name-only entry has no scale, so nothing more is added to its text.
  if (e.nameOnly == 1) return text + QStringLiteral(". Только наименование.");
  text += QStringLiteral(". Шкала %1 … %2 %3, цена деления %4")
              .arg(number(e.minimum), number(e.maximum), QString::fromStdString(e.units), number(e.division));
  if (e.smoothing == 1) text += QStringLiteral(", сглаживание");
  if (e.smoothing == 2) text += QStringLiteral(", сильное сглаживание");
  if (e.inverted == 1) text += QStringLiteral(", инверсия");
  return text + ".";
}

void TNamelistfrom::ACSpeedButton2Click() {
  editor_->resetForAdd();
  if (!runEditor(*editor_)) return;
  const NameEntry entry = editor_->entry();
  // An entry with an empty name is dropped without a message.
  if (entry.name.empty()) return;
  entries_.push_back(entry);
  refill();
  // The new entry is the last one, so the last line is selected.
  selectIndex(int(entries_.size()) - 1);
}

void TNamelistfrom::ACSpeedButton1Click() {
  const int index = selectedIndex();
  if (index < 0) return;
  editor_->fillFrom(entries_[size_t(index)]);
  if (!runEditor(*editor_)) return;
  // The edited entry replaces the old one in place, and the same line is selected again.
  entries_[size_t(index)] = editor_->entry();
  refill();
  selectIndex(index);
}

void TNamelistfrom::ACSpeedButton3Click() {
  // The question comes before the selection is read; with no line selected, a Yes does nothing.
  if (!userprompt::yesNo(this, QStringLiteral("Удалить?"))) return;
  const int index = selectedIndex();
  if (index < 0) return;
  // The returned index is selected next; an index outside the shortened list clears the selection.
  const int next = deleteNameEntry(entries_, index);
  refill();
  selectIndex(next);
}

void TNamelistfrom::SpeedButton2Click() { save(); }

bool TNamelistfrom::save() {
  const std::string path = path_.toStdString();
  if (keepDamagedFile_) {
    // The damaged file may still hold the user's names; it goes aside
    // before the new list replaces it.
    std::error_code error;
    const std::string backup = damagedCopyPath(path);
    // The copy overwrites any earlier backup. A failure stops the save only while the damaged file
    // still exists; without it there is nothing to keep.
    std::filesystem::copy_file(path, backup, std::filesystem::copy_options::overwrite_existing, error);
    if (error && std::filesystem::exists(path)) {
      userprompt::message(
          this, QStringLiteral("Не удалось сохранить копию повреждённого файла «%1»: %2.\n"
                               "Список не сохранён.")
                    .arg(nativePath(QString::fromStdString(backup)), QString::fromStdString(error.message())));
      return false;
    }
    // Cleared only after the copy succeeds, so a later save does not overwrite the kept copy with
    // the new list.
    keepDamagedFile_ = false;
  }
  // An empty string means the list was written.
  const std::string error = saveNameListFile(path, entries_);
  if (!error.empty()) {
    userprompt::message(this, QStringLiteral("Не удалось сохранить список наименований «%1»: %2.")
                                  .arg(nativePath(path_), QString::fromStdString(error)));
    return false;
  }
  // Only a successful write moves the saved state, so after a failed save the changes still count
  // as unsaved.
  savedEntries_ = entries_;
  return true;
}

bool TNamelistfrom::closeQuery() {
  if (!hasUnsavedChanges()) return true;
  // While the window is hidden, for example when the program closes, the question is shown over
  // the parent window.
  switch (userprompt::yesNoCancel(isVisible() ? this : parentWidget(),
                                  QStringLiteral("Список наименований каналов изменён. Сохранить изменения?"))) {
    case userprompt::Answer::Yes:
      return save();
    case userprompt::Answer::No:
      // Dropping the changes restores the file's list, so the window shows that list the next time
      // it opens.
      entries_ = savedEntries_;
      refill();
      return true;
    case userprompt::Answer::Cancel:
      break;
  }
  return false;
}

void TNamelistfrom::done(int result) {
  // Returning without QDialog::done keeps the window open; this is how Отмена in the question, or
  // a failed save, stops OK, Отмена and the close box alike.
  if (!closeQuery()) return;
  QDialog::done(result);
}

void TNamelistfrom::choose() {
  const int index = selectedIndex();
  if (index < 0) return;
  // result_ is set before accept(), because closing can still be refused by closeQuery().
  result_ = entries_[size_t(index)];
  accept();
}

void TNamelistfrom::keyPressEvent(QKeyEvent* event) {
  // Enter and Escape act on a selected line only; with none they do nothing
  // (the window still closes with Отмена or its close box).
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      choose();
      // The event is accepted so QDialog does not handle the key as well; its default for Escape
      // would close the window even with no line selected.
      event->accept();
      return;
    case Qt::Key_Escape:
      if (selectedIndex() >= 0) reject();
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

std::optional<NameEntry> chooseName(TNamelistfrom& list) {
  // Any close other than through choose(), such as Отмена or Escape, gives no entry.
  if (list.exec() != QDialog::Accepted) return std::nullopt;
  return list.chosen();
}
