// The widgets of the view need an application object; the offscreen
// platform needs no display. Commands that draw call this first.
#pragma once
#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>

inline void ensureOffscreenApplication() {
  if (QApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "korvid-cli";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app = std::make_unique<QApplication>(argc, argv);
}

// "WIDTHxHEIGHT", each 100..16384.
inline bool parseViewSize(const std::string& text, int& width, int& height) {
  return std::sscanf(text.c_str(), "%dx%d", &width, &height) == 2 && width >= 100 && height >= 100 &&
         width <= 16384 && height <= 16384;
}
