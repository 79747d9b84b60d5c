/*
 * Builds the settings tab widget: five pages of colour buttons, a frame header spin box, and
 * instrument-reading and file options, each page wrapped in a scroll area. restore and store walk
 * every descendant colour button, combo box, line edit and check box by type, with the object name
 * as the key under one settings group. Because of this, any newly named control of those types is
 * saved without extra code. The spin box and the radio group are handled one by one. Groups that
 * other code adds through addForeignGroup are marked so both walks skip them.
 */
#include "app/ui/settingspages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "acquisition/device.h"
#include "common/ui/colorbutton.h"
#include "common/ui/qtpaint.h"
#include "view/markers.h"
#include "view/oscmodel.h"

namespace {

// Every key that restore and store touch sits under this one group, so the object names only need
// to be unique within these pages.
constexpr const char* kGroup = "settings";
constexpr TColor clNavy = 0x800000;
constexpr TColor clSilver = 0xC0C0C0;

// A page whose controls stay reachable on a small screen.
QWidget* scrolled(QWidget* content) {
  auto* area = new QScrollArea;
  area->setWidget(content);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  return area;
}

QFormLayout* formOf(QWidget* page) {
  auto* form = new QFormLayout(page);
  // Fields keep their natural size, so colour buttons and short edits are not stretched across the
  // whole page.
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  form->setLabelAlignment(Qt::AlignLeft);
  return form;
}

// This is a dynamic property name; a widget that never had it set reads as an invalid value, which
// toBool turns into false.
constexpr const char* kStoredElsewhere = "storedElsewhere";

// Controls these pages store: named, not Qt's own parts (the line edit of a
// spin box), not in a group another page stores.
bool ownControl(const QWidget* w) {
  // Unnamed widgets are never stored, and this includes the labels and the two radio buttons,
  // whose choice is kept through RadioGroup1's id instead.
  if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) return false;
  // The walk goes up through every ancestor, so any control nested at any depth inside a marked
  // group is skipped, and not only the group's direct children.
  for (const QWidget* up = w; up; up = up->parentWidget())
    if (up->property(kStoredElsewhere).toBool()) return false;
  return true;
}

}  // namespace

SettingsPages::SettingsPages(QWidget* parent) : QWidget(parent) {
  setObjectName("SettingsPages");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* note = new QLabel("Настройки сохраняются при выходе из программы и восстанавливаются при запуске.");
  note->setWordWrap(true);
  layout->addWidget(note);
  RzPageControl1 = new QTabWidget;
  RzPageControl1->setObjectName("RzPageControl1");
  layout->addWidget(RzPageControl1, 1);
  // Each entry pairs the member pointer to fill with the tab title and the page that was just
  // built, so one loop can name, store and add every sheet.
  const std::pair<QWidget**, std::pair<const char*, QWidget*>> pages[] = {
      {&TabSheet6, {"Цвета каналов", buildLineColours()}},
      {&TabSheet7, {"Вид", buildViewColours()}},
      {&TabSheet8, {"Измерительная рамка", buildFrameColours()}},
      {&TabSheet9, {"Мотортестер", buildMotorTester()}},
      {&TabSheet10, {"Прибор", buildInstrument()}},
  };
  // The numbering starts at 6 so the object names come out as TabSheet6 to TabSheet10, in the same
  // order as the members above.
  int index = 6;
  for (const auto& [sheet, page] : pages) {
    *sheet = page.second;
    (*sheet)->setObjectName(QString("TabSheet%1").arg(index++));
    // The tab holds the scroll area, while the TabSheet member points to the page inside it.
    RzPageControl1->addTab(scrolled(*sheet), page.first);
  }
}

QWidget* SettingsPages::buildLineColours() {
  auto* page = new QWidget;
  auto* form = formOf(page);
  for (int line = 1; line <= 8; ++line) {
    const QByteArray name = QByteArray("CB") + QByteArray::number(line);
    ColorButton*& button = CB[size_t(line - 1)];
    button = new ColorButton(name.constData(), kDefaultPalette[size_t(line)], "Изменить...");
    button->setProperty("tag", line - 1);
    form->addRow(QString("Канал %1:").arg(line), button);
  }
  auto* hint = new QLabel("Новый цвет получают каналы, созданные после его выбора, и квадрат линии в таблице каналов.");
  hint->setWordWrap(true);
  form->addRow(hint);
  return page;
}

QWidget* SettingsPages::buildViewColours() {
  auto* page = new QWidget;
  auto* form = formOf(page);
  // The two panel defaults follow the style's window and window-text colours as they are when the
  // page is built.
  const QPalette panel = palette();
  BackColor = new ColorButton("BackColor", clBlack, "Изменить...");
  ColorButton971 = new ColorButton("ColorButton971", clGray, "Изменить...");
  ColorButton972 = new ColorButton("ColorButton972", clWhite, "Изменить...");
  M1ColorButton = new ColorButton("M1ColorButton", kDefaultBaseMarkerColorA, "Изменить...");
  M2ColorButton = new ColorButton("M2ColorButton", kDefaultBaseMarkerColorB, "Изменить...");
  PanelColorButton = new ColorButton("PanelColorButton", fromQColor(panel.color(QPalette::Window)), "Изменить...");
  PanelTextColorButton =
      new ColorButton("PanelTextColorButton", fromQColor(panel.color(QPalette::WindowText)), "Изменить...");
  form->addRow(new QLabel("<b>Самописец и мотортестер</b>"));
  form->addRow("Фон:", BackColor);
  form->addRow("Подписи шкал:", ColorButton971);
  form->addRow("Оси и нулевые линии:", ColorButton972);
  form->addRow(new QLabel("<b>Измерительные маркеры</b>"));
  form->addRow("Маркер A:", M1ColorButton);
  form->addRow("Маркер B:", M2ColorButton);
  form->addRow(new QLabel("<b>Панели инструментов</b>"));
  form->addRow("Фон панелей:", PanelColorButton);
  form->addRow("Надписи панелей:", PanelTextColorButton);
  form->addRow(new QLabel("<b>Увеличение</b>"));
  zoomWindowBox = new QCheckBox("Открывать увеличенный участок всегда в новом окне");
  zoomWindowBox->setObjectName("ZoomWindowBox");
  form->addRow(zoomWindowBox);
  return page;
}

QWidget* SettingsPages::buildFrameColours() {
  auto* page = new QWidget;
  auto* form = formOf(page);
  RColor = new ColorButton("RColor", clWhite, "Изменить...");
  RFColor = new ColorButton("RFColor", clNavy, "Изменить...");
  RTextColor = new ColorButton("RTextColor", clWhite, "Изменить...");
  RTickColor = new ColorButton("RTickColor", clYellow, "Изменить...");
  EXColor = new ColorButton("EXColor", clRed, "Изменить...");
  InputColor = new ColorButton("InputColor", clLime, "Изменить...");
  RamkiColor = new ColorButton("RamkiColor", clSilver, "Изменить...");
  RzSpinEdit1 = new QSpinBox;
  RzSpinEdit1->setObjectName("RzSpinEdit1");
  // setValue in restore clamps any stored height into this range of 5 to 100.
  RzSpinEdit1->setRange(5, 100);
  RzSpinEdit1->setValue(20);
  RzSpinEdit1->setSuffix(" пикс.");
  form->addRow("Контур рамки:", RColor);
  form->addRow("Заливка заголовка:", RFColor);
  form->addRow("Надписи:", RTextColor);
  form->addRow("Деления:", RTickColor);
  form->addRow("Отметки после границы:", EXColor);
  form->addRow("Отметки до границы:", InputColor);
  form->addRow("Рамки:", RamkiColor);
  form->addRow("Высота заголовка:", RzSpinEdit1);
  return page;
}

QWidget* SettingsPages::buildMotorTester() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* colours = new QWidget;
  auto* form = formOf(colours);
  form->setContentsMargins(0, 0, 0, 0);
  ColdSparkColorBtn = new ColorButton("ColdSparkColorBtn", clAqua, "Изменить...");
  form->addRow("Холодная искра:", ColdSparkColorBtn);
  layout->addWidget(colours);
  layout->addStretch(1);
  return page;
}

void SettingsPages::addForeignGroup(QWidget* page, QWidget* group) {
  // The group is marked before it is inserted, so the next store or restore already skips it and
  // everything inside it.
  group->setProperty(kStoredElsewhere, true);
  // This requires the page to have a QVBoxLayout that ends in a stretch. Both the motor tester
  // page and the instrument page are built that way.
  auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
  // Inserting just before the last item keeps the stretch at the bottom, so groups added later
  // stack above it in call order.
  layout->insertWidget(layout->count() - 1, group, 0, Qt::AlignLeft);  // before the closing stretch
}

QWidget* SettingsPages::buildInstrument() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  // DevicePresent is read only once, when the page is built, and the label text is not updated
  // afterwards.
  auto* deviceState = new QLabel(DevicePresent ? "Прибор подключен."
                                               : "Прибор не подключен: осциллограф и мотортестер работают от записей.");
  deviceState->setObjectName("DeviceStateLabel");  // the instrument side keeps it true
  layout->addWidget(deviceState);
  // How the live modes read the instrument; read when a live mode starts.
  auto* reading = new QGroupBox("Чтение с прибора");
  reading->setObjectName("ReadingGroup");
  auto* grid = new QGridLayout(reading);
  ComboBox1 = new QComboBox;
  ComboBox1->setObjectName("ComboBox1");
  // Only the item's index is stored, not its text, so reordering these items would change what a
  // saved index means.
  ComboBox1->addItems({"400000 в секунду", "200000 в секунду", "100000 в секунду", "50000 в секунду", "25000 в секунду",
                       "12500 в секунду", "6250 в секунду", "1 в секунду", "1 в 10 секунд", "1 в 30 секунд",
                       "1 в 60 секунд"});
  // Line edits are stored and restored as raw text, and nothing here checks that they hold
  // numbers.
  USBBufferSize = new QLineEdit("32768");
  USBBufferSize->setObjectName("USBBufferSize");
  USBDelayEdit = new QLineEdit("10");
  USBDelayEdit->setObjectName("USBDelayEdit");
  ChOffset = new QCheckBox("Смещение канала в блоке прибора");
  ChOffset->setObjectName("ChOffset");
  OfstEdit = new QLineEdit("1");
  OfstEdit->setObjectName("OfstEdit");
  grid->addWidget(new QLabel("Частота оцифровки (всего):"), 0, 0);
  grid->addWidget(ComboBox1, 0, 1);
  grid->addWidget(new QLabel("Размер буфера, байт:"), 1, 0);
  grid->addWidget(USBBufferSize, 1, 1);
  grid->addWidget(new QLabel("Задержка чтения, мс:"), 2, 0);
  grid->addWidget(USBDelayEdit, 2, 1);
  grid->addWidget(ChOffset, 3, 0);
  grid->addWidget(OfstEdit, 3, 1);
  grid->setColumnStretch(2, 1);
  layout->addWidget(reading);

  auto* files = new QGroupBox("Сохранение записей");
  auto* filesLayout = new QVBoxLayout(files);
  // A QButtonGroup is not a widget, so the type walks never see it, and it is stored by checkedId
  // on its own.
  RadioGroup1 = new QButtonGroup(files);
  RadioGroup1->setObjectName("RadioGroup1");
  auto* offer = new QRadioButton("Предлагать имя последнего сохранённого файла");
  auto* clear = new QRadioButton("Не предлагать имя файла");
  RadioGroup1->addButton(offer, 0);
  RadioGroup1->addButton(clear, 1);
  offer->setChecked(true);
  filesLayout->addWidget(offer);
  filesLayout->addWidget(clear);
  UseSystemCache = new QCheckBox("Использовать системный кэш при чтении файлов");
  UseSystemCache->setObjectName("UseSystemCache");
  filesLayout->addWidget(UseSystemCache);
  layout->addWidget(files);
  layout->addStretch(1);
  return page;
}

// Any id other than 1 means the name is offered, and this includes -1, which checkedId returns
// when no button is checked.
bool SettingsPages::offerPreviousFileName() const { return RadioGroup1->checkedId() != 1; }

// Every control by its object name; a key missing from the store (a first
// run, a control added since) keeps the control's default.
void SettingsPages::restore(QSettings& settings) {
  settings.beginGroup(kGroup);
  for (ColorButton* b : findChildren<ColorButton*>())
    if (ownControl(b) && settings.contains(b->objectName()))
      b->setColor(settings.value(b->objectName()).toUInt() & 0xFFFFFF);
  for (QComboBox* box : findChildren<QComboBox*>())
    if (ownControl(box) && settings.contains(box->objectName()))
      box->setCurrentIndex(std::clamp(settings.value(box->objectName()).toInt(), 0, box->count() - 1));
  for (QLineEdit* edit : findChildren<QLineEdit*>())
    if (ownControl(edit) && settings.contains(edit->objectName()))
      edit->setText(settings.value(edit->objectName()).toString());
  for (QCheckBox* box : findChildren<QCheckBox*>())
    if (ownControl(box) && settings.contains(box->objectName()))
      box->setChecked(settings.value(box->objectName()).toBool());
  // A QSpinBox has no type walk of its own, so this is its only path, and a missing key leaves the
  // default of 20.
  if (settings.contains(RzSpinEdit1->objectName()))
    RzSpinEdit1->setValue(settings.value(RzSpinEdit1->objectName()).toInt());
  // A missing key falls back to id 0, which means offer the name. An id with no button leaves the
  // current choice unchanged.
  if (QAbstractButton* b = RadioGroup1->button(settings.value(RadioGroup1->objectName(), 0).toInt()))
    b->setChecked(true);
  settings.endGroup();
}

void SettingsPages::store(QSettings& settings) const {
  settings.beginGroup(kGroup);
  for (const ColorButton* b : findChildren<ColorButton*>())
    if (ownControl(b)) settings.setValue(b->objectName(), uint(b->color()));
  for (const QComboBox* box : findChildren<QComboBox*>())
    if (ownControl(box)) settings.setValue(box->objectName(), box->currentIndex());
  for (const QLineEdit* edit : findChildren<QLineEdit*>())
    if (ownControl(edit)) settings.setValue(edit->objectName(), edit->text());
  for (const QCheckBox* box : findChildren<QCheckBox*>())
    if (ownControl(box)) settings.setValue(box->objectName(), box->isChecked());
  settings.setValue(RzSpinEdit1->objectName(), RzSpinEdit1->value());
  // -1 is written when no radio button is checked, and restore then finds no button for it and
  // keeps the one checked at build time.
  settings.setValue(RadioGroup1->objectName(), RadioGroup1->checkedId());
  settings.endGroup();
}
