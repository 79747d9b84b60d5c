// TCFGForm: the configuration base window. Folders (FolderList) and the
// entries of the selected folder (ItemsList); the folder page TabSheet1
// edits a folder's name and description, the entry page TabSheet2 an
// entry's name, description and configuration file (Edit5 with its chooser
// button, also F4). The base is loaded when the window is made and saved
// whenever it closes; the configuration menu is rebuilt from it then.
//
//   auto* base = new TCFGForm(this);
//   base->onBaseSaved = [this] { rebuildConfigMenu(); };
//   base->exec();
#pragma once
#include <QDialog>
#include <functional>

#include "app/configbase.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;

class TCFGForm : public QDialog {
  Q_OBJECT

 public:
  // `path` is the base file; by default CONFIG/cfgbase.dat.
  explicit TCFGForm(QWidget* parent = nullptr, const QString& path = QString());

  QListWidget *FolderList, *ItemsList;
  QTabWidget* pageControl;
  QWidget *TabSheet1, *TabSheet2;
  QLineEdit *Edit1, *Edit3;                            // folder name, description
  QLineEdit *Edit2, *Edit4, *Edit5;                    // entry name, description, file
  QToolButton* Edit5Button;                            // chooses Edit5's file
  QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4;  // folder: add, delete, up, down
  QPushButton *BitBtn5, *BitBtn6, *BitBtn7, *BitBtn8;  // entry: add, delete, up, down
  QPushButton* closeButton;

  const ConfigBase& base() const { return base_; }
  const QString& path() const { return path_; }
  // Reads the base again; one that cannot be read is an empty base.
  void load();

  // The base was written (the menu follows it).
  std::function<void()> onBaseSaved;
  // Picks a configuration file in `folder`, preset to `current`; "" is
  // Cancel. Tests answer it.
  std::function<QString(const QString& folder, const QString& current)> chooseFile;

  // --- Handlers ---
  void FolderListClick();
  void ItemsListClick();
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn5Click();
  void BitBtn6Click();
  void moveFolder(int step);  // BitBtn3 (-1), BitBtn4 (+1)
  void moveEntry(int step);   // BitBtn7 (-1), BitBtn8 (+1)
  void Edit5ButtonClick();

 protected:
  // Every way of closing saves the base.
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* buildFolderPage();
  QWidget* buildEntryPage();
  void connectControls();
  void fillFolders(int select);
  void fillEntries(int select);
  void enableFolderPage(bool on);
  void enableEntryPage(bool on);
  void storeFolder();
  void storeEntry();
  TCFGDataItem* folder();
  TCFGDataSubItem* entry();

  QString path_;
  ConfigBase base_;
  bool keepDamagedFile_ = false;
};
