#include "view/ui/tracepainter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "common/ui/qtpaint.h"

namespace {

// The pixels of one x-monotonic stretch of a polyline, column by column.
// Where x never turns back, the pixels a column gets form one unbroken run
// (the segments crossing it follow one another and share their ends), so
// a column's lowest and highest row say it all.
class ColumnSpans {
 public:
  explicit ColumnSpans(const QRect& area)
      : area_(area), lo_(size_t(area.width()), INT_MAX), hi_(size_t(area.width()), INT_MIN) {}
  const QRect& area() const { return area_; }
  void column(int x, int y0, int y1) {
    if (x < area_.left() || x > area_.right()) return;
    const size_t i = size_t(x - area_.left());
    lo_[i] = std::min(lo_[i], std::max(y0, area_.top()));
    hi_[i] = std::max(hi_[i], std::min(y1, area_.bottom()));
  }
  void row(int y, int x0, int x1) {
    if (y < area_.top() || y > area_.bottom()) return;
    for (int x = std::max(x0, area_.left()); x <= std::min(x1, area_.right()); ++x) column(x, y, y);
  }
  // Written row by row: a column written top to bottom would step a whole
  // picture line per pixel, and lines a multiple of 1 KB apart compete for
  // a handful of cache sets. The test below is branch-free, so the
  // compiler writes several pixels per instruction.
  void fill(QImage& image, uint32_t pixel) const {
    uint32_t* bits = reinterpret_cast<uint32_t*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / 4;
    const int* lo = lo_.data();
    const int* hi = hi_.data();
    const int width = area_.width();
    for (int y = area_.top(); y <= area_.bottom(); ++y) {
      uint32_t* line = bits + qsizetype(y) * stride + area_.left();
      for (int i = 0; i < width; ++i) line[i] = (y >= lo[i]) & (y <= hi[i]) ? pixel : line[i];
    }
  }

 private:
  QRect area_;
  std::vector<int> lo_, hi_;
};

// A segment along its longer ("major") axis from (major0, minor0): major
// steps 0..dMajor, the minor coordinate minor0 + sign * round(k * dMinor /
// dMajor), halves rounding up. The pixels sharing one minor coordinate
// form a run; run j starts at the first step whose rounded minor offset
// reaches j, that is at ceil((2j - 1) * dMajor / (2 * dMinor)).
struct Runs {
  int major0, minor0;
  int64_t dMajor, dMinor;
  int sign;
  int64_t start(int64_t j) const {
    if (j <= 0) return 0;
    if (j > dMinor) return dMajor + 1;
    // Ends anywhere in the int range make products beyond 64 bits.
    const __int128 num = __int128(2 * j - 1) * dMajor, den = __int128(2) * dMinor;
    return int64_t((num + den - 1) / den);
  }
};

// Calls run(minor, majorFrom, majorTo) for the runs whose minor coordinate
// lies in [minorLo, minorHi]; the work follows the clip, not the length.
template <typename RunFn>
void forRuns(const Runs& r, int minorLo, int minorHi, RunFn run) {
  int64_t jLo = r.sign > 0 ? int64_t(minorLo) - r.minor0 : int64_t(r.minor0) - minorHi;
  int64_t jHi = r.sign > 0 ? int64_t(minorHi) - r.minor0 : int64_t(r.minor0) - minorLo;
  jLo = std::max<int64_t>(jLo, 0);
  jHi = std::min<int64_t>(jHi, r.dMinor);
  for (int64_t j = jLo; j <= jHi; ++j)
    run(int(r.minor0 + r.sign * j), int(r.major0 + r.start(j)), int(r.major0 + r.start(j + 1) - 1));
}

void drawSegment(ColumnSpans& t, PolylinePoint a, PolylinePoint b) {
  // Nothing to do for a segment wholly outside the clip.
  const QRect& clip = t.area();
  if (std::max(a.x, b.x) < clip.left() || std::min(a.x, b.x) > clip.right() || std::max(a.y, b.y) < clip.top() ||
      std::min(a.y, b.y) > clip.bottom())
    return;
  const int64_t dx = std::llabs(int64_t(b.x) - a.x), dy = std::llabs(int64_t(b.y) - a.y);
  if (dy >= dx) {
    // Steep: column runs, walked from the upper end.
    if (b.y < a.y) std::swap(a, b);
    const Runs runs{a.y, a.x, dy, dx, b.x >= a.x ? 1 : -1};
    forRuns(runs, clip.left(), clip.right(), [&](int x, int y0, int y1) { t.column(x, y0, y1); });
  } else {
    // Shallow: row runs, walked from the left end.
    if (b.x < a.x) std::swap(a, b);
    const Runs runs{a.x, a.y, dx, dy, b.y >= a.y ? 1 : -1};
    forRuns(runs, clip.top(), clip.bottom(), [&](int y, int x0, int x1) { t.row(y, x0, x1); });
  }
}

// The last index of the stretch from points[from] on whose x does not turn
// back.
int endOfMonotonicStretch(const PolylinePoint* points, int from, int count) {
  int direction = 0;
  int i = from + 1;
  for (; i < count; ++i) {
    const int step = (points[i].x > points[i - 1].x) - (points[i].x < points[i - 1].x);
    if (step == 0) continue;
    if (direction == 0) direction = step;
    if (step != direction) break;
  }
  return i - 1;
}

// The part of clip the points' bounding box covers (empty when none).
QRect areaOf(const PolylinePoint* points, int count, const QRect& clip) {
  int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
  for (int i = 0; i < count; ++i) {
    left = std::min(left, points[i].x);
    right = std::max(right, points[i].x);
    top = std::min(top, points[i].y);
    bottom = std::max(bottom, points[i].y);
  }
  left = std::max(left, clip.left());
  right = std::min(right, clip.right());
  top = std::max(top, clip.top());
  bottom = std::min(bottom, clip.bottom());
  return left <= right && top <= bottom ? QRect(QPoint(left, top), QPoint(right, bottom)) : QRect();
}

}  // namespace

void drawTracePolyline(QImage& image, const QRect& clip, const PolylinePoint* points, int count, TColor color) {
  if (count <= 0 || image.isNull()) return;
  Q_ASSERT(image.depth() == 32);
  const QRect within = clip.intersected(image.rect());
  if (within.isEmpty()) return;
  const uint32_t pixel = toQColor(color).rgb();
  for (int from = 0; from < count;) {
    const int to = endOfMonotonicStretch(points, from, count);
    ColumnSpans spans(areaOf(points + from, to - from + 1, within));
    if (!spans.area().isEmpty()) {
      if (to == from) drawSegment(spans, points[from], points[from]);
      for (int i = from + 1; i <= to; ++i) drawSegment(spans, points[i - 1], points[i]);
      spans.fill(image, pixel);
    }
    from = to + 1 < count ? to : count;
  }
}
