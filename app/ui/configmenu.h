// The configuration commands of the oscilloscope page: the menu
// AdvPopupMenu1 with the configuration base's folders and the fixed items
// N28 (save a configuration), N27 (the base window) and N30 (fit the channel
// heights), and the button RzToolButton1 that repeats the last choice (its
// tag: 1 = load that configuration, 2 = fit). The oscilloscope's start
// repeats the choice too.
//
// The main window makes it after the oscilloscope page and hands it the
// views and the windows:
//
//   configs = new ConfigMenu(oscPage, draw, saveSFGForm, cfgForm, this);
//   configs->onOscilloscopePage = [this] { return currentPage() == Page::Oscilloscope; };
#pragma once
#include <QObject>
#include <QString>
#include <functional>

#include "app/configbase.h"
#include "app/configfile.h"

class QAction;
class QMenu;
class QToolButton;
class OscilloscopePage;
class TCFGForm;
class TSaveSFGForm;
class ToscDrawWindow;

class ConfigMenu : public QObject {
  Q_OBJECT

 public:
  ConfigMenu(OscilloscopePage* page, ToscDrawWindow* recorder, TSaveSFGForm* saveForm, TCFGForm* baseForm,
             QObject* parent = nullptr);

  QMenu* AdvPopupMenu1;
  QToolButton* RzToolButton1;
  QAction *N27, *N28, *N30;

  // The fit chooses its view by the page shown.
  std::function<bool()> onOscilloscopePage;
  // A message for the user; by default a message box.
  std::function<void(const QString& text)> showMessage;

  // --- Commands ---
  void N28Click();  // save the oscilloscope's set-up under a name
  void N27Click();  // the configuration base window
  void N30Click();  // fit the channel heights, and remember that
  // An entry of the base's menu: its file, or "caption.cfg" without one.
  void chooseEntry(const TCFGDataSubItem& entry);
  // RzToolButton1: the last choice again.
  void RzToolButton1Click();
  // The oscilloscope has made its channels: the last choice again, a
  // configuration only when its channels are the running ones.
  void repeatAtStart();
  // Loads a configuration file into the oscilloscope view and page; true
  // when it was applied. While the oscilloscope runs, only a configuration
  // of the same channels is applied. At the start, problems go to the
  // status bar instead of a message box.
  bool loadConfiguration(const QString& path, bool atStart = false);
  // Rebuilds the base's items from what the base window holds.
  void rebuildMenu();

  // The remembered choice.
  int choiceTag() const;
  const QString& choiceFile() const { return choiceFile_; }

 private:
  void fit();
  void message(const QString& text);
  bool running() const;

  OscilloscopePage* page_;
  ToscDrawWindow* recorder_;
  TSaveSFGForm* saveForm_;
  TCFGForm* baseForm_;
  QString choiceFile_;  // tag 1: the file loaded last
};
