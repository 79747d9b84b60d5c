/*
 * Builds the configuration menu and its split tool button on the oscilloscope page and runs their
 * commands: saving the oscilloscope's setup to a file, opening the configuration base, fitting
 * channel heights and loading a chosen configuration. The menu keeps fixed items tagged 2 and,
 * above them, items rebuilt from the base each time the base form saves it. Choosing a base entry
 * or the fit item stores that choice in the button's "tag" property: 1 means load with its
 * remembered file, 2 means fit. Clicking the button or the page's repeat at start replays the
 * stored choice, and tag 0 replays nothing. While the oscilloscope runs, a configuration for other
 * channels is refused.
 */
#include "app/ui/configmenu.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <filesystem>
#include <system_error>

#include "acquisition/ui/oscpage.h"
#include "app/appfiles.h"
#include "app/ui/cfgform.h"
#include "app/ui/savecfgform.h"
#include "common/ui/controls.h"
#include "common/ui/icons.h"
#include "common/ui/userprompt.h"
#include "view/ui/oscdraw.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Values of the button's "tag" property; 0, set at construction, means no choice yet.
constexpr int kLoadTag = 1;
constexpr int kFitTag = 2;

// The fixed items of the menu carry tag 2 and survive its rebuilding.
void setTag(QAction* action, int tag) { action->setData(tag); }
int tagOf(const QAction* action) { return action->data().toInt(); }

}  // namespace

ConfigMenu::ConfigMenu(OscilloscopePage* page, ToscDrawWindow* recorder, TSaveSFGForm* saveForm, TCFGForm* baseForm,
                       QObject* parent)
    : QObject(parent), page_(page), recorder_(recorder), saveForm_(saveForm), baseForm_(baseForm) {
  AdvPopupMenu1 = new QMenu("Конфигурации");
  AdvPopupMenu1->setObjectName("AdvPopupMenu1");
  AdvPopupMenu1->addSeparator();
  N30 = AdvPopupMenu1->addAction(toolIcon("fit-height"), "Уместить каналы по высоте");
  N28 = AdvPopupMenu1->addAction("Сохранить конфигурацию...");
  N27 = AdvPopupMenu1->addAction("База конфигураций...");
  for (auto [action, name] : {std::pair{N27, "N27"}, std::pair{N28, "N28"}, std::pair{N30, "N30"}}) {
    action->setObjectName(name);
    setTag(action, kFitTag);
  }
  // Every action present at this point, the separator included, gets the fixed tag, so rebuilding
  // never removes it.
  for (QAction* fixed : AdvPopupMenu1->actions()) setTag(fixed, kFitTag);
  connect(N28, &QAction::triggered, this, &ConfigMenu::N28Click);
  connect(N27, &QAction::triggered, this, &ConfigMenu::N27Click);
  connect(N30, &QAction::triggered, this, &ConfigMenu::N30Click);

  RzToolButton1 = new QToolButton;
  RzToolButton1->setObjectName("RzToolButton1");
  RzToolButton1->setMenu(AdvPopupMenu1);
  RzToolButton1->setPopupMode(QToolButton::MenuButtonPopup);
  RzToolButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  RzToolButton1->setIcon(toolIcon("configuration"));
  RzToolButton1->setIconSize(QSize(kToolIconPixels, kToolIconPixels));
  RzToolButton1->setText("Конфигурация");
  RzToolButton1->setToolTip("Повторить последний выбор из меню конфигураций");
  RzToolButton1->setProperty("tag", 0);
  connect(RzToolButton1, &QToolButton::clicked, this, &ConfigMenu::RzToolButton1Click);
  page_->addToToolbar(RzToolButton1);
  // The page calls this hook to replay the last choice when it starts.
  page_->repeatConfiguration = [this] { repeatAtStart(); };
  baseForm_->onBaseSaved = [this] { rebuildMenu(); };
  rebuildMenu();
}

int ConfigMenu::choiceTag() const { return RzToolButton1->property("tag").toInt(); }

void ConfigMenu::message(const QString& text) {
  if (showMessage)
    showMessage(text);
  else
    userprompt::message(page_, text);
}

// A null Running pointer counts as not running.
bool ConfigMenu::running() const { return page_->Running && *page_->Running; }

void ConfigMenu::rebuildMenu() {
  for (QAction* action : AdvPopupMenu1->actions())
    if (tagOf(action) != kFitTag) {
      AdvPopupMenu1->removeAction(action);
      if (QMenu* sub = action->menu())
        sub->deleteLater();  // with its own action
      else
        action->deleteLater();
    }
  const std::vector<ConfigMenuItem> menu = configMenuOf(baseForm_->base());
  for (size_t index = 0; index < menu.size(); ++index) {
    const ConfigMenuItem& folder = menu[index];
    // After removal, only the fixed items remain. When item i is inserted, the list holds i
    // rebuilt items and then the fixed ones, so value(i) is the separator and the folders keep
    // their order above it. If the list is shorter, value gives null and insertAction appends.
    QAction* before = AdvPopupMenu1->actions().value(int(index));
    QAction* item;
    if (folder.entries.empty()) {
      // A folder without entries becomes a plain item with no handler.
      item = new QAction(q(folder.caption), AdvPopupMenu1);
    } else {
      auto* sub = new QMenu(q(folder.caption), AdvPopupMenu1);
      for (const TCFGDataSubItem& entry : folder.entries)
        connect(sub->addAction(q(entry.Name)), &QAction::triggered, this, [this, entry] { chooseEntry(entry); });
      item = sub->menuAction();
    }
    setTag(item, folder.tag);
    AdvPopupMenu1->insertAction(before, item);
  }
}

void ConfigMenu::N28Click() {
  // The previous name is selected, so typing replaces it.
  saveForm_->Edit1->selectAll();
  if (saveForm_->exec() != QDialog::Accepted) return;
  std::error_code error;
  // The error_code overload reports failure instead of throwing; an already existing folder is not
  // an error.
  std::filesystem::create_directories(configFolder(), error);
  if (error) return;  // no folder to save into: nothing is saved
  // Only the oscilloscope view's channels are saved, never the recorder's.
  ConfigFile config{channelBlockOf(page_->draw1->model), page_->configurationFields()};
  const std::string path = configFilePath(saveForm_->name().toStdString());
  const std::string failure = writeConfigFile(path, config);
  // An empty failure text means the file was written.
  if (!failure.empty()) message(q(path + ":\n" + failure));
}

void ConfigMenu::N27Click() { baseForm_->exec(); }

void ConfigMenu::N30Click() {
  RzToolButton1->setProperty("tag", kFitTag);
  RzToolButton1->setIcon(N30->icon());
  RzToolButton1->setText(N30->text());
  fit();
}

void ConfigMenu::chooseEntry(const TCFGDataSubItem& entry) {
  // Without a file, the name is used: an entry "Main" loads "Main.cfg" from the configuration
  // folder.
  const std::string file = entry.File.empty() ? entry.Name + ".cfg" : entry.File;
  RzToolButton1->setProperty("tag", kLoadTag);
  RzToolButton1->setIcon(toolIcon("configuration"));
  RzToolButton1->setText(q(entry.Name));
  choiceFile_ = q(configFolder() + "/" + file);
  loadConfiguration(choiceFile_);
}

void ConfigMenu::RzToolButton1Click() {
  if (choiceTag() == kLoadTag) loadConfiguration(choiceFile_);
  // The tag is read again, but neither branch changes it, so at most one action runs and tag 0
  // runs none.
  if (choiceTag() == kFitTag) fit();
}

void ConfigMenu::repeatAtStart() {
  // Only this path passes atStart, which sends problems to the status bar instead of a message
  // box.
  if (choiceTag() == kLoadTag) loadConfiguration(choiceFile_, true);
  if (choiceTag() == kFitTag) fit();
}

void ConfigMenu::fit() {
  // Without the hook, the oscilloscope view is assumed.
  const bool oscilloscope = onOscilloscopePage ? onOscilloscopePage() : true;
  ToscDrawWindow* view = oscilloscope ? page_->draw1 : recorder_;
  // A view with no channels is left as it is.
  if (view->model.channelCount() > 0) view->autoSizeChannels();
}

bool ConfigMenu::loadConfiguration(const QString& path, bool atStart) {
  // At the start the oscilloscope goes on without it: the status bar says why.
  auto tell = [this, atStart](const QString& text) {
    if (atStart && page_->setStatusText)
      page_->setStatusText(QString(text).replace('\n', ' '));
    else
      message(text);
  };
  const ConfigRead read = readConfigFile(path.toStdString());
  // Any result other than Loaded stops here with the reader's message, and nothing is changed.
  if (read.result != ConfigRead::Loaded) {
    tell(q(read.message));
    return false;
  }
  ToscDrawWindow* view = page_->draw1;
  // A running oscilloscope reads frames of its own channels: other channels
  // would be drawn from the wrong bytes.
  if (running() && !sameChannelIds(view->model, read.config.channels)) {
    tell("Конфигурация «" + QFileInfo(path).completeBaseName() +
         "» составлена для других каналов и не применена к работающему осциллографу.");
    return false;
  }
  // The channels are loaded before the page fields, and the redraw comes last so it shows both.
  loadChannelBlock(view->model, read.config.channels);
  page_->applyConfigurationFields(read.config.page);
  view->redraw();
  return true;
}
