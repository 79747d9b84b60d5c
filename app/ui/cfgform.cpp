#include "app/ui/cfgform.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/appfiles.h"
#include "common/ui/filedialogs.h"
#include "common/ui/userprompt.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QPushButton* button(const char* name, const QString& caption) {
  auto* b = new QPushButton(caption);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

QLineEdit* edit(const char* name) {
  auto* e = new QLineEdit;
  e->setObjectName(name);
  e->setMaxLength(255);  // a short string of the file
  return e;
}

// Sets a field's text without that counting as an edit.
void showText(QLineEdit* field, const std::string& text) {
  const QSignalBlocker block(field);
  field->setText(q(text));
}

}  // namespace

TCFGForm::TCFGForm(QWidget* parent, const QString& path)
    : QDialog(parent), path_(path.isEmpty() ? q(configBasePath()) : path) {
  setObjectName("TCFGForm");
  setWindowTitle("База конфигураций");
  auto* layout = new QGridLayout(this);
  FolderList = new QListWidget;
  FolderList->setObjectName("FolderList");
  ItemsList = new QListWidget;
  ItemsList->setObjectName("ItemsList");
  BitBtn1 = button("BitBtn1", "Добавить");
  BitBtn2 = button("BitBtn2", "Удалить");
  BitBtn3 = button("BitBtn3", "Выше");
  BitBtn4 = button("BitBtn4", "Ниже");
  BitBtn5 = button("BitBtn5", "Добавить");
  BitBtn6 = button("BitBtn6", "Удалить");
  BitBtn7 = button("BitBtn7", "Выше");
  BitBtn8 = button("BitBtn8", "Ниже");
  auto column = [](const QString& title, QListWidget* list, std::initializer_list<QPushButton*> buttons) {
    auto* box = new QVBoxLayout;
    box->addWidget(new QLabel(title));
    box->addWidget(list, 1);
    auto* row = new QHBoxLayout;
    for (QPushButton* b : buttons) row->addWidget(b);
    box->addLayout(row);
    return box;
  };
  layout->addLayout(column("Папки:", FolderList, {BitBtn1, BitBtn2, BitBtn3, BitBtn4}), 0, 0);
  layout->addLayout(column("Конфигурации папки:", ItemsList, {BitBtn5, BitBtn6, BitBtn7, BitBtn8}), 0, 1);
  pageControl = new QTabWidget;
  pageControl->setObjectName("PageControl");
  pageControl->addTab(buildFolderPage(), "Папка");
  pageControl->addTab(buildEntryPage(), "Конфигурация");
  layout->addWidget(pageControl, 1, 0, 1, 2);
  closeButton = button("CloseButton", "Закрыть");
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(closeButton);
  layout->addLayout(bottom, 2, 0, 1, 2);
  layout->setRowStretch(0, 1);
  resize(640, 480);
  connectControls();
  chooseFile = [this](const QString& folder, const QString& current) {
    return chooseConfigFile(this, folder, current);
  };
  enableFolderPage(false);
  enableEntryPage(false);
  load();
}

QWidget* TCFGForm::buildFolderPage() {
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName("TabSheet1");
  auto* form = new QFormLayout(TabSheet1);
  Edit1 = edit("Edit1");
  Edit3 = edit("Edit3");
  form->addRow("Название:", Edit1);
  form->addRow("Описание:", Edit3);
  return TabSheet1;
}

QWidget* TCFGForm::buildEntryPage() {
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName("TabSheet2");
  auto* form = new QFormLayout(TabSheet2);
  Edit2 = edit("Edit2");
  Edit4 = edit("Edit4");
  Edit5 = edit("Edit5");
  Edit5Button = new QToolButton;
  Edit5Button->setObjectName("Edit5Button");
  Edit5Button->setText("…");
  Edit5Button->setToolTip("Выбрать файл конфигурации (F4)");
  auto* file = new QHBoxLayout;
  file->addWidget(Edit5, 1);
  file->addWidget(Edit5Button);
  form->addRow("Название:", Edit2);
  form->addRow("Описание:", Edit4);
  form->addRow("Файл:", file);
  return TabSheet2;
}

void TCFGForm::connectControls() {
  connect(FolderList, &QListWidget::currentRowChanged, this, &TCFGForm::FolderListClick);
  connect(ItemsList, &QListWidget::currentRowChanged, this, &TCFGForm::ItemsListClick);
  connect(BitBtn1, &QPushButton::clicked, this, &TCFGForm::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TCFGForm::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, [this] { moveFolder(-1); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { moveFolder(+1); });
  connect(BitBtn5, &QPushButton::clicked, this, &TCFGForm::BitBtn5Click);
  connect(BitBtn6, &QPushButton::clicked, this, &TCFGForm::BitBtn6Click);
  connect(BitBtn7, &QPushButton::clicked, this, [this] { moveEntry(-1); });
  connect(BitBtn8, &QPushButton::clicked, this, [this] { moveEntry(+1); });
  connect(Edit5Button, &QToolButton::clicked, this, &TCFGForm::Edit5ButtonClick);
  connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
  for (QLineEdit* e : {Edit1, Edit3}) connect(e, &QLineEdit::textEdited, this, &TCFGForm::storeFolder);
  // Any of the entry's fields stores all three, so no edit waits for another.
  for (QLineEdit* e : {Edit2, Edit4, Edit5}) connect(e, &QLineEdit::textEdited, this, &TCFGForm::storeEntry);
}

void TCFGForm::load() {
  const ConfigBaseLoad loaded = loadConfigBase(path_.toStdString());
  base_ = loaded.base;
  keepDamagedFile_ = loaded.state == ConfigBaseLoad::Damaged;
  fillFolders(base_.empty() ? -1 : 0);
}

TCFGDataItem* TCFGForm::folder() {
  const int row = FolderList->currentRow();
  return row >= 0 && row < int(base_.size()) ? &base_[size_t(row)] : nullptr;
}

TCFGDataSubItem* TCFGForm::entry() {
  TCFGDataItem* f = folder();
  const int row = ItemsList->currentRow();
  return f && row >= 0 && row < int(f->Items.size()) ? &f->Items[size_t(row)] : nullptr;
}

void TCFGForm::fillFolders(int select) {
  {
    const QSignalBlocker block(FolderList);
    FolderList->clear();
    for (const TCFGDataItem& f : base_) FolderList->addItem(q(f.Name));
    FolderList->setCurrentRow(select);
  }
  FolderListClick();
}

void TCFGForm::fillEntries(int select) {
  {
    const QSignalBlocker block(ItemsList);
    ItemsList->clear();
    if (const TCFGDataItem* f = folder())
      for (const TCFGDataSubItem& e : f->Items) ItemsList->addItem(q(e.Name));
    ItemsList->setCurrentRow(select);
  }
  ItemsListClick();
}

void TCFGForm::enableFolderPage(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit3, BitBtn2, BitBtn3, BitBtn4, BitBtn5})
    w->setEnabled(on);
}

void TCFGForm::enableEntryPage(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{Edit2, Edit4, Edit5, Edit5Button, BitBtn6, BitBtn7, BitBtn8})
    w->setEnabled(on);
}

void TCFGForm::FolderListClick() {
  const TCFGDataItem* f = folder();
  if (FolderList->hasFocus()) pageControl->setCurrentWidget(TabSheet1);
  enableFolderPage(f != nullptr);
  showText(Edit1, f ? f->Name : std::string());
  showText(Edit3, f ? f->Description : std::string());
  const bool entries = f && !f->Items.empty();
  enableEntryPage(entries);
  fillEntries(entries ? 0 : -1);
}

void TCFGForm::ItemsListClick() {
  const TCFGDataSubItem* e = entry();
  if (ItemsList->hasFocus()) pageControl->setCurrentWidget(TabSheet2);
  showText(Edit2, e ? e->Name : std::string());
  showText(Edit4, e ? e->Description : std::string());
  showText(Edit5, e ? e->File : std::string());
}

void TCFGForm::storeFolder() {
  TCFGDataItem* f = folder();
  if (!f) return;
  f->Name = Edit1->text().toStdString();
  f->Description = Edit3->text().toStdString();
  FolderList->currentItem()->setText(Edit1->text());
}

void TCFGForm::storeEntry() {
  TCFGDataSubItem* e = entry();
  if (!e) return;
  e->Name = Edit2->text().toStdString();
  e->Description = Edit4->text().toStdString();
  e->File = Edit5->text().toStdString();
  ItemsList->currentItem()->setText(Edit2->text());
}

void TCFGForm::BitBtn1Click() {
  fillFolders(addFolder(base_));
  pageControl->setCurrentWidget(TabSheet1);
  enableEntryPage(false);
  enableFolderPage(true);
  Edit1->setFocus();
  Edit1->selectAll();
}

void TCFGForm::BitBtn2Click() { fillFolders(deleteFolder(base_, FolderList->currentRow())); }

void TCFGForm::BitBtn5Click() {
  TCFGDataItem* f = folder();
  if (!f) return;
  const int added = addEntry(*f);
  enableEntryPage(true);
  fillEntries(added);
  // As a new folder shows its page, a new entry shows its own.
  pageControl->setCurrentWidget(TabSheet2);
  Edit2->setFocus();
  Edit2->selectAll();
}

void TCFGForm::BitBtn6Click() {
  TCFGDataItem* f = folder();
  if (!f) return;
  const int next = deleteEntry(*f, ItemsList->currentRow());
  enableEntryPage(next >= 0);
  fillEntries(next);
}

void TCFGForm::moveFolder(int step) {
  const int row = FolderList->currentRow();
  const int to = ::moveFolder(base_, row, step);
  if (to != row) fillFolders(to);
}

void TCFGForm::moveEntry(int step) {
  TCFGDataItem* f = folder();
  if (!f) return;
  const int row = ItemsList->currentRow();
  const int to = ::moveEntry(*f, row, step);
  if (to != row) fillEntries(to);
}

void TCFGForm::Edit5ButtonClick() {
  if (!entry() || !chooseFile) return;
  const QString chosen = chooseFile(q(configFolder()), Edit5->text());
  if (chosen.isEmpty()) return;
  Edit5->setText(QFileInfo(chosen).fileName());
  storeEntry();
}

void TCFGForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F4 && Edit5Button->isEnabled()) {
    Edit5ButtonClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TCFGForm::done(int result) {
  const std::string error = saveConfigBase(path_.toStdString(), base_, keepDamagedFile_);
  if (error.empty()) {
    keepDamagedFile_ = false;
  } else {
    userprompt::message(this, "Не удалось сохранить базу конфигураций:\n" + q(error));
  }
  if (onBaseSaved) onBaseSaved();
  QDialog::done(result);
}
