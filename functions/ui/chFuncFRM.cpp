/*
 * Builds the dock window's controls, wires them to the handlers, and keeps the combo box, the
 * placement buttons and the parameter grid in step with the selected channel's function.
 * fillForSelection rebuilds offered_ so that combo item i is offered_[i], item 0 being none, and
 * FormShow rebuilds rows_ so that grid row r is rows_[r - 1]. While FormShow writes cells,
 * filling_ keeps those writes from reaching the function. Applying goes through applyFunction,
 * after which the main window's callbacks refresh the selection and the layout.
 */
#include "functions/ui/chFuncFRM.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/ui/mygrid.h"
#include "functions/ui/viewfunctions.h"
#include "view/ui/oscdraw.h"

TChFuctionForm::TChFuctionForm(ViewFunctions* functions, const TFunctionList* list, QWidget* parent)
    : QDockWidget("Функции каналов", parent), functions_(functions), view_(&functions->view), list_(list) {
  setObjectName("TChFuctionForm");
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  Label1 = new QLabel("Функция канала:");
  Label1->setObjectName("Label1");
  ComboBox1 = new QComboBox;
  ComboBox1->setObjectName("ComboBox1");
  RadioGroup1 = new QGroupBox("Размещение");
  RadioGroup1->setObjectName("RadioGroup1");
  placements_ = new QButtonGroup(this);
  auto* placementLayout = new QVBoxLayout(RadioGroup1);
  // Counting the buttons gives them ids 0 and 1, equal to their radio items, which is what
  // radioGroup1Index reads back through checkedId.
  int item = 0;
  for (const char* caption : {"На канале", "На новом канале"}) {
    auto* button = new QRadioButton(caption);
    button->setObjectName(QString("RadioGroup1Item%1").arg(item));
    placements_->addButton(button, item++);
    placementLayout->addWidget(button);
  }
  // Item 0 starts checked, so radioGroup1Index gives a real item, not -1, before the user picks
  // one.
  setRadioGroup1Index(0);
  // Row 0 is the header row; parameter rows start at 1, which is why paramAt subtracts one.
  myGrid1 = new TmyGrid(2, 1);
  myGrid1->setObjectName("myGrid1");
  myGrid1->SetText(0, 0, "Параметр");
  myGrid1->SetText(1, 0, "Значение");
  myGrid1->Column(0).ReadOnly = true;
  // The value column starts as integers; myGrid1Click switches it to the DataKind of the parameter
  // in the current row.
  myGrid1->Column(1).DataKind = dkint;
  myGrid1->horizontalHeader()->setStretchLastSection(true);
  myGrid1->setColumnWidth(0, 150);
  BitBtn1 = new QPushButton("Применить");
  BitBtn1->setObjectName("BitBtn1");
  BitBtn2 = new QPushButton("Закрыть");
  BitBtn2->setObjectName("BitBtn2");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  layout->addWidget(Label1);
  layout->addWidget(ComboBox1);
  layout->addWidget(RadioGroup1);
  layout->addWidget(myGrid1, 1);
  layout->addLayout(buttons);
  setWidget(body);

  connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Click(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  // Only edits of the value column reach the function; column 0 is read-only.
  myGrid1->OnChangeCellData = [this](int col, int) {
    if (col == 1) myGrid1ChangeCellData();
  };
}

// Gives -1 when no button is checked.
int TChFuctionForm::radioGroup1Index() const { return placements_->checkedId(); }

void TChFuctionForm::setRadioGroup1Index(int item) {
  if (QAbstractButton* button = placements_->button(item)) button->setChecked(true);
}

// Any item out of range, such as -1 from an empty combo box, gives nullptr, the same as item 0.
const TChFunctionData* TChFuctionForm::entryAt(int item) const {
  return item >= 0 && item < int(offered_.size()) ? offered_[size_t(item)] : nullptr;
}

TChFunction* TChFuctionForm::selectedFunction() const { return functions_->findFunction(view_->model.SelectedId); }

// Row 0, the header, and rows past the parameter list give nullptr.
TChFuncParam* TChFuctionForm::paramAt(int row) const {
  return row >= 1 && row <= int(rows_.size()) ? rows_[size_t(row - 1)] : nullptr;
}

bool TChFuctionForm::fillForSelection() {
  if (!view_->model.channelById(view_->model.SelectedId)) return false;
  ComboBox1->clear();
  offered_ = {nullptr};
  ComboBox1->addItem("Нет");
  for (const TChFunctionData* entry : offeredFunctions(view_->model, *list_)) {
    offered_.push_back(entry);
    ComboBox1->addItem(QString::fromStdString(entry->Name));
  }
  // Only "Нет" in the list means no function is offered: the window is not shown.
  if (offered_.size() < 2) return false;
  ComboBox1->setCurrentIndex(0);
  // setCurrentIndex does not emit activated, so the placement group is set up by a direct call.
  ComboBox1Click();
  show();
  raise();
  // Called here as well as from showEvent because show() on a window that is already visible sends
  // no show event.
  FormShow();
  return true;
}

void TChFuctionForm::ComboBox1Click() {
  // For item 0 (nullptr) only the group's enabled state changes; the checked item is kept.
  const PlacementChoice choice = placementFor(entryAt(ComboBox1->currentIndex()));
  RadioGroup1->setEnabled(choice.enabled);
  if (entryAt(ComboBox1->currentIndex())) setRadioGroup1Index(choice.item);
}

void TChFuctionForm::BitBtn1Click() {
  const TChFunctionData* entry = entryAt(ComboBox1->currentIndex());
  const int placement = radioGroup1Index();
  TChFunction* attached = applyFunction(*functions_, entry, placement);
  if (onsetselected) onsetselected();
  // The grid is filled again from the selection, since applying can replace or remove the function
  // and its parameters.
  FormShow();
  if (attached && attached->Placement() == kOnNewChannel) {
    // The new channel gets its share of the height and the selection.
    if (autoSizeChannels) autoSizeChannels();
    // Selects the last channel in the model, then redraws the view and runs its selection handler.
    view_->model.SelectedId = view_->model.idAt(view_->model.channelCount() - 1);
    view_->redraw();
    view_->onsetselected();
  }
}

void TChFuctionForm::BitBtn2Click() { close(); }

void TChFuctionForm::showEvent(QShowEvent* event) {
  QDockWidget::showEvent(event);
  FormShow();
  if (onShownChanged) onShownChanged(this, true);
}

void TChFuctionForm::closeEvent(QCloseEvent* event) {
  QDockWidget::closeEvent(event);
  if (onShownChanged) onShownChanged(this, false);
}

// Shows the selected channel's function and its parameters.
void TChFuctionForm::FormShow() {
  filling_ = true;
  // The grid drops back to its header row and is disabled; it stays so when the channel has no
  // function.
  myGrid1->SetRowCount(1);
  myGrid1->setEnabled(false);
  rows_.clear();
  TChFunction* f = selectedFunction();
  if (!f) {
    ComboBox1->setCurrentIndex(0);
    filling_ = false;
    return;
  }
  // The combo box is matched by the function's name; a name missing from the list leaves the
  // current item as it is.
  const int item = ComboBox1->findText(QString::fromStdString(f->Info.Name));
  if (item >= 0) ComboBox1->setCurrentIndex(item);
  const std::vector<ParamRow> params = paramRows(*f);
  myGrid1->SetRowCount(int(params.size()) + 1);
  for (size_t i = 0; i < params.size(); ++i) {
    rows_.push_back(params[i].param);
    myGrid1->SetText(0, int(i) + 1, QString::fromStdString(params[i].name));
    myGrid1->SetText(1, int(i) + 1, QString::fromStdString(params[i].text));
  }
  // Putting the cursor on the first value lets the myGrid1Click call below set that row's data
  // kind.
  if (!params.empty()) myGrid1->SetCurrentCell(1, 1);
  myGrid1->setEnabled(true);
  myGrid1->OnClick = [this] { myGrid1Click(); };
  myGrid1Click();
  filling_ = false;
}

void TChFuctionForm::myGrid1Click() {
  // The value column takes the kind of the current row's parameter, so the editor accepts that
  // kind; the header row changes nothing.
  if (const TChFuncParam* param = paramAt(myGrid1->Row())) myGrid1->Column(1).DataKind = GridDataKind(param->DataKind);
}

// A parameter takes effect as soon as it is entered; the function redraws
// its channel.
void TChFuctionForm::myGrid1ChangeCellData() {
  // Ignores the cell writes FormShow makes while filling the grid.
  if (filling_) return;
  TChFunction* f = selectedFunction();
  const int row = myGrid1->Row();
  TChFuncParam* param = paramAt(row);
  if (!f || !param) return;
  myGrid1Click();
  QString message;
  try {
    // A value SetParamText refuses throws ParamTextError; its text is kept so it can be shown
    // after the cell is restored.
    f->SetParamText(param, myGrid1->Text(1, row).toStdString());
  } catch (const ParamTextError& error) {
    message = QString::fromUtf8(error.what());
  }
  // The cell shows the value in force: a refused one is not.
  std::string text = myGrid1->Text(1, row).toStdString();
  // GetParamText overwrites text with the value in force, so a refused entry, such as letters in
  // an integer parameter, gives way to the earlier value.
  f->GetParamText(param, text);
  myGrid1->SetText(1, row, QString::fromStdString(text));
  if (!message.isEmpty() && showMessage) showMessage(message);
}
