// TNamelistfrom: the channel names list. Created once at start-up, it loads
// "namelist.dat" (programFile in app/appfiles.h); shown modally it returns the
// chosen entry (double click or Enter on a line) or nothing (Escape on a
// line, Отмена, closing the window).
//
//   if (namelistfrom->exec() == QDialog::Accepted) use(namelistfrom->chosen());
//   // or: std::optional<NameEntry> chosen = chooseName(*namelistfrom);
//
// A damaged file leaves the list empty with a message and is not touched;
// the first save keeps it as "namelist.dat.bak" before writing the new list.
// Closing the window, or the program, with changes that were not saved asks
// whether to save them: Да saves, Нет drops them, Отмена keeps the window.
#pragma once
#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "app/namelist.h"

class QLabel;
class QListWidget;
class QPushButton;
class TNameEditForm;

class TNamelistfrom : public QDialog {
  Q_OBJECT

 public:
  // `editor` is the program's TNameEditForm; without one the list makes its
  // own. `path` is the catalogue file, by default beside the executable.
  explicit TNamelistfrom(TNameEditForm* editor = nullptr, QWidget* parent = nullptr, const QString& path = QString());

  QListWidget* ListBox1;
  QPushButton* ACSpeedButton2;  // add
  QPushButton* ACSpeedButton1;  // edit
  QPushButton* ACSpeedButton3;  // delete
  QPushButton* SpeedButton2;    // save
  QPushButton* okButton;
  QPushButton* cancelButton;
  QLabel* detailsLabel;

  const std::vector<NameEntry>& entries() const { return entries_; }
  // The chosen entry, valid after the window closed with OK.
  const NameEntry& chosen() const { return result_; }
  const QString& path() const { return path_; }
  // The line selected, -1 for none.
  int selectedIndex() const;
  void selectIndex(int index);

  // Reads the file again (done once at creation). A damaged file gives a
  // message and an empty list.
  void load();

  // The commands, public so that the main window and the tests run them.
  void ACSpeedButton2Click();  // add
  void ACSpeedButton1Click();  // edit
  void ACSpeedButton3Click();  // delete
  void SpeedButton2Click();    // save
  void choose();               // the selected line becomes the result; OK

  // The list differs from what the file holds (as loaded or last saved).
  bool hasUnsavedChanges() const { return entries_ != savedEntries_; }
  // Asks about unsaved changes: true when the window may close (saved, or
  // dropped), false for Отмена or a failed save.
  bool closeQuery();

  // Shows the editor modally; true for OK. Tests replace it.
  std::function<bool(TNameEditForm& editor)> runEditor;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Every way of closing (OK, Отмена, Escape, the close box) ends here.
  void done(int result) override;

 private:
  void refill();
  void updateCommands();
  bool save();
  QString lineText(const NameEntry& entry) const;

  TNameEditForm* editor_;
  QString path_;
  std::vector<NameEntry> entries_;
  std::vector<NameEntry> savedEntries_;  // what the file holds
  NameEntry result_;
  bool keepDamagedFile_ = false;  // the file on disk failed to load
};

// Shows the list modally: the chosen entry, or nothing on Cancel.
std::optional<NameEntry> chooseName(TNamelistfrom& list);
