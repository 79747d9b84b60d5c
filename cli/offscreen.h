// The widgets of the view need an application object; the offscreen
// platform needs no display. Commands that draw call this first.
#pragma once
#include <QApplication>
#include <QImage>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "cli/commands.h"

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

// The folder a live command writes its pictures into, made when missing.
inline void makePictureFolder(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw CliError(folder, error.message());
}

// A replay's messages (a damaged block, ...) as the tool's notes on stderr.
inline std::function<void(const std::string& text)> replayMessages(const std::string& file) {
  return [file](const std::string& text) { std::fprintf(stderr, "korvid-cli: %s: %s\n", file.c_str(), text.c_str()); };
}

// FOLDER/PREFIX-NNNN.png; nothing without a folder.
inline void savePicture(const QImage& picture, const std::string& folder, const char* prefix, long long number) {
  if (folder.empty()) return;
  char name[64];
  std::snprintf(name, sizeof name, "%s-%04lld.png", prefix, number);
  const std::string path = (std::filesystem::path(folder) / name).string();
  if (!picture.save(QString::fromStdString(path), "PNG")) throw CliError(path, "cannot write the picture");
}
