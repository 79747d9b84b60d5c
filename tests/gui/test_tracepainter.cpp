// The trace painter against a plain pixel-by-pixel rasterisation of the
// same lines: random polylines (turning back, leaving the clip) drawn
// either way round, and a line far larger than the picture.
#include <QtTest>
#include <climits>
#include <random>

#include "view/ui/tracepainter.h"

namespace {

constexpr QRgb kBackground = 0xFF000000u;
constexpr TColor kTrace = 0x00FFFF;  // yellow, 0x00BBGGRR
constexpr QRgb kTracePixel = 0xFFFFFF00u;

QImage blank() {
  QImage image(120, 90, QImage::Format_RGB32);
  image.fill(kBackground);
  return image;
}

// Every step along the longer axis gets one pixel, the shorter coordinate
// rounded (halves up) from the upper end of a steep segment and from the
// left end of a shallow one.
void plainSegment(QImage& image, const QRect& clip, PolylinePoint a, PolylinePoint b) {
  const int64_t dx = std::llabs(int64_t(b.x) - a.x), dy = std::llabs(int64_t(b.y) - a.y);
  const bool steep = dy >= dx;
  if (steep ? b.y < a.y : b.x < a.x) std::swap(a, b);
  const int64_t major = steep ? dy : dx, minor = steep ? dx : dy;
  const int sign = steep ? (b.x >= a.x ? 1 : -1) : (b.y >= a.y ? 1 : -1);
  for (int64_t k = 0; k <= major; ++k) {
    const int64_t offset = major == 0 ? 0 : (2 * k * minor + major) / (2 * major);
    const int64_t x = steep ? a.x + sign * offset : a.x + k;
    const int64_t y = steep ? a.y + k : a.y + sign * offset;
    if (clip.contains(int(x), int(y))) image.setPixel(int(x), int(y), kTracePixel);
  }
}

QImage plainPolyline(const QRect& clip, const std::vector<PolylinePoint>& points) {
  QImage image = blank();
  if (points.size() == 1) plainSegment(image, clip, points[0], points[0]);
  for (size_t i = 1; i < points.size(); ++i) plainSegment(image, clip, points[i - 1], points[i]);
  return image;
}

QImage painted(const QRect& clip, const std::vector<PolylinePoint>& points) {
  QImage image = blank();
  drawTracePolyline(image, clip, points.data(), int(points.size()), kTrace);
  return image;
}

int differingPixels(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
  return count;
}

}  // namespace

class TestTracePainter : public QObject {
  Q_OBJECT
 private slots:
  void matchesPlainRasterisation_data() {
    QTest::addColumn<QRect>("clip");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("monotonic");
    QTest::newRow("whole picture, zigzag") << QRect(0, 0, 120, 90) << 200 << true;
    QTest::newRow("inner clip, zigzag") << QRect(17, 9, 60, 50) << 200 << true;
    QTest::newRow("whole picture, turning back") << QRect(0, 0, 120, 90) << 60 << false;
    QTest::newRow("inner clip, turning back") << QRect(30, 20, 41, 33) << 60 << false;
    QTest::newRow("one point") << QRect(0, 0, 120, 90) << 1 << false;
  }
  void matchesPlainRasterisation() {
    QFETCH(QRect, clip);
    QFETCH(int, count);
    QFETCH(bool, monotonic);
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> coordinate(-40, 160), step(0, 3);
    for (int round = 0; round < 50; ++round) {
      std::vector<PolylinePoint> points;
      int x = coordinate(random) / 4;
      for (int i = 0; i < count; ++i) {
        x = monotonic ? x + (i % 2 == 0 ? step(random) : 0) : coordinate(random);
        points.push_back({x, coordinate(random)});
      }
      const QImage expected = plainPolyline(clip, points);
      QCOMPARE(differingPixels(painted(clip, points), expected), 0);
      std::reverse(points.begin(), points.end());
      QCOMPARE(differingPixels(painted(clip, points), expected), 0);
    }
  }

  // A line of four thousand million pixels costs what its part in the
  // picture costs.
  void farEndsDrawOnlyTheVisiblePart() {
    const std::vector<PolylinePoint> diagonal{{-INT_MAX, -INT_MAX}, {INT_MAX, INT_MAX}};
    const QImage image = painted(QRect(10, 10, 50, 50), diagonal);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const bool onLine = x == y && x >= 10 && x < 60;
        QCOMPARE(image.pixel(x, y), onLine ? kTracePixel : kBackground);
      }
  }
};

QTEST_MAIN(TestTracePainter)
#include "test_tracepainter.moc"
