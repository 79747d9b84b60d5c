// The rooms and their layers, checked on the sources: a room includes only
// its own and lower rooms; its core (the room's own folder) includes no
// windows (no ui/ folder, no Qt Widgets or Gui header); its ui/ folder may
// include any core and lower rooms' ui/.
//
//   recording < common < sim < view < functions < acquisition < tools < app
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kRooms = {"recording", "common",      "sim",   "view",
                                         "functions", "acquisition", "tools", "app"};

int rankOf(const std::string& room) {
  const auto at = std::find(kRooms.begin(), kRooms.end(), room);
  return at == kRooms.end() ? -1 : int(at - kRooms.begin());
}

// Every header of Qt's picture and widget modules, by its name as included.
std::set<std::string> windowHeaders(const fs::path& qtHeaders) {
  std::set<std::string> names;
  for (const char* module :
       {"QtWidgets", "QtGui", "QtSvg", "QtSvgWidgets", "QtCharts", "QtPrintSupport", "QtOpenGL", "QtOpenGLWidgets"}) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(qtHeaders / module, error)) {
      names.insert(entry.path().filename().string());
      names.insert(std::string(module) + "/" + entry.path().filename().string());
    }
  }
  return names;
}

struct Scan {
  int files = 0;
  int includes = 0;
  std::vector<std::string> faults;  // "file: #include x: why"
};

// Checks every .h and .cpp of the rooms under `root`.
Scan checkLayers(const fs::path& root, const std::set<std::string>& windowHeaderNames) {
  Scan scan;
  const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  for (const std::string& room : kRooms) {
    if (!fs::is_directory(root / room)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / room)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      const fs::path relative = fs::relative(entry.path(), root);
      const auto part = std::next(relative.begin());
      const bool windows = part != relative.end() && *part == "ui";
      ++scan.files;
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        ++scan.includes;
        const std::string header = m[2];
        const auto fault = [&](const std::string& why) {
          scan.faults.push_back(relative.string() + ": #include " + std::string(m[1]) + header + ": " + why);
        };
        if (m[1] == "<") {
          if (!windows && windowHeaderNames.count(header)) fault("a core includes Qt Widgets or Gui");
          continue;
        }
        const std::string top = header.substr(0, header.find('/'));
        if (top == "cli" || top == "tests") {
          fault("a room includes the tool or the tests");
          continue;
        }
        const int rank = rankOf(top);
        if (rank < 0) continue;
        if (rank > rankOf(room))
          fault("includes a higher room");
        else if (!windows && header.compare(top.size(), 4, "/ui/") == 0)
          fault("a core includes windows");
      }
    }
  }
  return scan;
}

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(Layering, EveryRoomIncludesOnlyWhatItsLayerMay) {
  const std::set<std::string> headers = windowHeaders(KORVID_QT_HEADERS);
  ASSERT_TRUE(headers.count("QWidget") && headers.count("QPainter"))
      << "Qt's headers not found in " << KORVID_QT_HEADERS;
  const Scan scan = checkLayers(KORVID_SOURCE_DIR, headers);
  EXPECT_GT(scan.files, 200);
  EXPECT_GT(scan.includes, 1000);
  std::string report;
  for (const std::string& fault : scan.faults) report += fault + "\n";
  EXPECT_TRUE(scan.faults.empty()) << report;
}

// The check itself, on a small tree with one include per file.
TEST(Layering, TheCheckFindsEachKindOfFault) {
  struct Case {
    const char* file;
    const char* include;
    bool fault;
  };
  const Case cases[] = {
      {"view/a.cpp", "\"recording/lh5.h\"", false},
      {"view/a.cpp", "\"functions/chfunction.h\"", true},  // a higher room
      {"view/ui/a.cpp", "\"functions/ui/x.h\"", true},     // a higher room's windows
      {"view/ui/a.cpp", "\"common/ui/mygrid.h\"", false},  // a lower room's windows
      {"tools/a.cpp", "\"view/ui/oscdraw.h\"", true},      // a core includes windows
      {"tools/a.cpp", "\"tools/ui/calfrm.h\"", true},      // even its own
      {"app/a.h", "<QWidget>", true},
      {"app/a.h", "<QtGui/QImage>", true},
      {"app/a.h", "<QString>", false},  // Qt Core is allowed
      {"app/ui/a.h", "<QWidget>", false},
      {"common/a.h", "\"tests/support/tempdir.h\"", true},
      {"sim/a.h", "\"sim/random.h\"", false},
  };
  const std::set<std::string> headers = {"QWidget", "QImage", "QtGui/QImage"};
  for (const Case& c : cases) {
    TempDir dir;
    writeFile(dir.path() / c.file, std::string("#include ") + c.include + "\n");
    const Scan scan = checkLayers(dir.path(), headers);
    EXPECT_EQ(scan.files, 1);
    EXPECT_EQ(scan.faults.size(), c.fault ? 1u : 0u) << c.file << " " << c.include;
    if (c.fault && !scan.faults.empty()) {
      EXPECT_NE(scan.faults[0].find(c.file), std::string::npos);
    }
  }
}

}  // namespace
