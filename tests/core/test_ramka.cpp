// The measuring frame without a window: where a new frame lies and what its
// picture is made of, which part the pointer finds, and how drags move and
// resize it, a mirrored frame included.
#include <gtest/gtest.h>

#include <algorithm>

#include "view/ramka.h"

namespace {

const RamkaLine* lineAt(const std::vector<RamkaLine>& lines, int32_t x, bool dotted) {
  auto it = std::find_if(lines.begin(), lines.end(),
                         [&](const RamkaLine& l) { return l.x1 == x && l.x2 == x && l.dotted == dotted; });
  return it == lines.end() ? nullptr : &*it;
}

}  // namespace

TEST(Ramka, NewFrameCoversItsRectangleWithLabelsAStrokeApart) {
  const RamkaFrame frame;
  RamkaColors colors;
  colors.RColor = 0x0000FF;
  colors.RFColor = 0x00FF00;
  const RamkaFigure fig = ramkaFigureOf(frame, colors);
  EXPECT_EQ((std::vector<int32_t>{fig.outline.left, fig.outline.top, fig.outline.right, fig.outline.bottom}),
            (std::vector<int32_t>{200, 200, 500, 400}));
  EXPECT_EQ(fig.outline.pen, 0x0000FFu);
  EXPECT_FALSE(fig.outline.filled);
  EXPECT_EQ((std::vector<int32_t>{fig.header.top, fig.header.bottom}), (std::vector<int32_t>{200, 220}));
  EXPECT_EQ(fig.header.fill, 0x00FF00u);

  EXPECT_EQ(ramkaBoundaries(frame), (std::vector<int32_t>{275, 350, 425, 500}));
  std::vector<std::string> texts;
  std::vector<int32_t> xs;
  for (const RamkaText& label : fig.labels) {
    texts.push_back(label.text);
    xs.push_back(label.x);
    EXPECT_EQ(label.y, 202);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"0°", "180°", "360°", "540°", "720°"}));
  // 0° just inside the corner, the middle labels 5 px left of their
  // boundary (75 px apart), 720° 20 px left of the right edge.
  EXPECT_EQ(xs, (std::vector<int32_t>{202, 270, 345, 420, 480}));

  // The dotted marks: after each boundary in EXColor, before it in
  // InputColor, over the body below the header.
  for (int32_t e : {200, 275, 350, 425}) {
    const RamkaLine* after = lineAt(fig.marks, e + 15, true);
    ASSERT_NE(after, nullptr) << e;
    EXPECT_EQ(after->color, colors.EXColor);
    EXPECT_EQ(after->y1, 221);
    EXPECT_EQ(after->y2, 399);
  }
  for (int32_t e : {275, 350, 425, 500}) {
    const RamkaLine* before = lineAt(fig.marks, e - 15, true);
    ASSERT_NE(before, nullptr) << e;
    EXPECT_EQ(before->color, colors.InputColor);
  }
  // Strokes over the full height and the middle line.
  for (int32_t x : {275, 350, 425}) EXPECT_NE(lineAt(fig.strokes, x, false), nullptr) << x;
  EXPECT_TRUE(std::any_of(fig.strokes.begin(), fig.strokes.end(),
                          [](const RamkaLine& l) { return l.y1 == 300 && l.y2 == 300 && l.x1 == 200 && l.x2 == 500; }));
}

TEST(Ramka, HitTestLetsEdgesWinOverTheHeader) {
  RamkaFrame frame;  // (200, 200) to (500, 400), header 20 high
  struct Case {
    int32_t x, y;
    RamkaPart part;
  } cases[] = {
      {300, 200, RamkaPart::Top},     // the top line inside the header's range
      {300, 202, RamkaPart::Top},     // the band is ±2 px, borders included
      {300, 203, RamkaPart::Header},
      {300, 220, RamkaPart::Header},  // the header's lower border
      {300, 221, RamkaPart::None},    // the body
      {300, 198, RamkaPart::Top},
      {300, 197, RamkaPart::None},
      {300, 402, RamkaPart::Bottom},
      {198, 300, RamkaPart::Left},
      {200, 210, RamkaPart::Left},    // left edge beats the header
      {502, 300, RamkaPart::Right},
      {500, 400, RamkaPart::Right},   // the corner: the last test wins
      {503, 300, RamkaPart::None},
      {199, 210, RamkaPart::Left},
  };
  for (const Case& c : cases) EXPECT_EQ(ramkaHitTest(frame, c.x, c.y), c.part) << c.x << "," << c.y;
}

TEST(Ramka, DragsMoveAndResizeByPart) {
  struct Case {
    int32_t fromX, fromY;
    int32_t X, Y, Width, Height;
  } cases[] = {
      {300, 210, 230, 180, 300, 200},  // header: the frame moves by (+30, -20)
      {300, 200, 200, 180, 300, 220},  // top edge: the top moves, the bottom stays
      {300, 400, 200, 200, 300, 180},  // bottom edge
      {200, 300, 230, 200, 270, 200},  // left edge: the left moves, the right stays
      {500, 300, 200, 200, 330, 200},  // right edge
      {300, 300, 200, 200, 300, 200},  // the body: no drag
  };
  for (const Case& c : cases) {
    RamkaFrame frame;
    frame.Part = ramkaHitTest(frame, c.fromX, c.fromY);
    const bool dragging = ramkaBeginDrag(frame, c.fromX, c.fromY);
    EXPECT_EQ(dragging, frame.Part != RamkaPart::None);
    if (dragging) ramkaDragTo(frame, c.fromX + 30, c.fromY - 20);
    EXPECT_EQ((std::vector<int32_t>{frame.X, frame.Y, frame.Width, frame.Height}),
              (std::vector<int32_t>{c.X, c.Y, c.Width, c.Height}))
        << c.fromX << "," << c.fromY;
  }
}

TEST(Ramka, BottomDraggedAboveTheTopGivesAMirroredFrame) {
  RamkaFrame frame;
  frame.Part = ramkaHitTest(frame, 300, 400);
  ASSERT_TRUE(ramkaBeginDrag(frame, 300, 400));
  ramkaDragTo(frame, 300, 250);
  ramkaDragTo(frame, 300, 150);
  EXPECT_EQ(frame.Height, -50);
  // The picture spans the same pixels a frame from 150 to 200 would, and
  // the area to restore covers the frame before the step.
  const RamkaFigure fig = ramkaFigureOf(frame, RamkaColors{});
  EXPECT_EQ(std::min(fig.outline.top, fig.outline.bottom), 150);
  EXPECT_EQ(std::max(fig.outline.top, fig.outline.bottom), 200);
  const TRect dirty = ramkaDirtyRect(frame);
  EXPECT_EQ((std::vector<int32_t>{dirty.Left, dirty.Top, dirty.Right, dirty.Bottom}),
            (std::vector<int32_t>{180, 130, 520, 220}));
  // Its edges are still found, so it can be dragged back.
  frame.Dragging = false;
  EXPECT_EQ(ramkaHitTest(frame, 300, 150), RamkaPart::Bottom);
  EXPECT_EQ(ramkaHitTest(frame, 190 + 10, 170), RamkaPart::Left);
}

TEST(Ramka, CentringPutsTheMiddleOnTheBaseLine) {
  RamkaFrame frame;
  frame.Height = 201;
  ramkaCentreOn(frame, 350);
  EXPECT_EQ(frame.Y, 250);  // 350 - 201 div 2
}
