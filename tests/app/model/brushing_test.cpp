/*
 * Tests for Brushing, a stroke kept as a one-bit picture of the workspace, where `useImage`'s
 * third argument divides the image size, so 40 x 30 at 4 becomes 10 x 8. Presses and lines paint
 * brush dabs, and the tests check them against geometry computed here: distance to the segment and
 * connectivity with diagonals. Other tests cover the dirty rectangles each change reports, the
 * pending Shift segment, painting with the stroke's colour, masks, hit tests, and reading a stroke
 * back from its map or a data stream. BrushingMapTest builds one stroke of several segments that
 * the map tests share.
 */
#include "model/brushing.h"

#include "model/brush_footprint.h"
#include "model/gm_model.h"
#include "model_fixture.h"
#include "shell/services/shell_functions.h"
#include "support/address_space_limit.h"

#include <QBitmap>
#include <QDataStream>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <new>

namespace {

using PixelSet = QSet<QPair<int, int>>;

// Sorts the "(x,y)" strings as text, so a failure message is the same for a given set whatever the
// hash order. As text, "(10,2)" comes before "(2,2)".
QString describe(const PixelSet& set) {
    QStringList parts;
    for (const QPair<int, int>& p : set)
        parts << QString("(%1,%2)").arg(p.first).arg(p.second);
    parts.sort();
    return parts.join(' ');
}

// Projects p onto the line through a and b, then clamps t to [0, 1], so a point beyond an end is
// measured to that end. For example, p = (5, 3), a = (0, 0) and b = (10, 0) give t = 0.5 and a
// distance of 3.
double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double length2 = dx * dx + dy * dy;
    // A segment of zero length, such as the dot from (7.5, 7.5) to itself, would divide by zero,
    // so t falls back to 0 and the distance is measured to a.
    double t = length2 > 0 ? ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / length2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.x() - a.x() - t * dx, p.y() - a.y() - t * dy);
}

// Whether every painted pixel can be reached from every other through
// painted neighbours (diagonals included).
bool connected(const PixelSet& set) {
    // An empty set counts as connected. Otherwise a depth-first fill, using takeLast as a stack,
    // starts from whichever pixel the set yields first.
    if (set.isEmpty()) return true;
    PixelSet seen{*set.begin()};
    QList<QPair<int, int>> queue{*set.begin()};
    while (!queue.isEmpty()) {
        const QPair<int, int> p = queue.takeLast();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPair<int, int> q(p.first + dx, p.second + dy);
                if (set.contains(q) && !seen.contains(q)) {
                    seen.insert(q);
                    queue.append(q);
                }
            }
    }
    // `seen` only ever holds members of the set, so equal sizes mean every painted pixel was
    // reached.
    return seen.size() == set.size();
}

class BrushingTest : public ModelFixture {
protected:
    // Runs registerPainterPathType before each test; BrushingMapTest chains to this SetUp, and the
    // stroke's map holds its path.
    void SetUp() override { registerPainterPathType(); }
};

TEST_F(BrushingTest, ANewStrokeIsAnEmptyMonoPictureOfTheWorkspace) {
    // 30 / 4 = 7.5 rounds up to 8 rows, so the workspace keeps the image's last partial pixel.
    useImage(40, 30, 4);
    const Brushing stroke(QColor(10, 200, 30));
    EXPECT_EQ(stroke.format(), QImage::Format_Mono);
    EXPECT_EQ(stroke.size(), QSize(10, 8));
    // Index 0 is fully transparent and index 1 is the stroke's colour, so only painted pixels
    // show.
    EXPECT_EQ(stroke.colorTable(), (QVector<QRgb>{qRgba(0, 0, 0, 0), qRgb(10, 200, 30)}));
    EXPECT_TRUE(setPixels(stroke).isEmpty());
    EXPECT_EQ(stroke.reducedBounds(), QRectF(0, 0, 0, 0));
    EXPECT_FALSE(stroke.boundingRect().hasArea());
    EXPECT_TRUE(stroke.path().isEmpty());
}

TEST_F(BrushingTest, APressPaintsTheDotOfTheBrushAroundThePixelUnderIt) {
    struct Case {
        int size;
        QPointF point;
        PixelSet painted;
        QRect square;
    };
    // (5, 5) is the corner between four pixels, (5.5, 5.5) the centre of pixel (5, 5).
    const Case cases[] = {
        {1, QPointF(5, 5), pixels({{5, 5}}), QRect(4, 4, 2, 2)},
        {1, QPointF(5.5, 5.5), pixels({{5, 5}}), QRect(5, 5, 1, 1)},
        {1, QPointF(5.3, 5.8), pixels({{5, 5}}), QRect(4, 5, 2, 2)},
        {2, QPointF(5, 5), pixelsOf(QRect(4, 4, 2, 2)), QRect(4, 4, 2, 2)},
        {2, QPointF(5.5, 5.5), pixels({{5, 5}, {6, 5}, {5, 6}}), QRect(4, 4, 3, 3)},
        {3, QPointF(5, 5), pixelsOf(QRect(4, 4, 2, 2)), QRect(3, 3, 4, 4)},
        {3, QPointF(5.5, 5.5), pixelsOf(QRect(4, 4, 3, 3)), QRect(4, 4, 3, 3)},
        {4, QPointF(5, 5), pixelsOf(QRect(3, 3, 4, 4)) - pixels({{3, 3}, {6, 3}, {3, 6}, {6, 6}}),
         QRect(3, 3, 4, 4)},
        {4, QPointF(5.5, 5.5), pixelsOf(QRect(4, 4, 3, 3)) + pixels({{7, 5}, {5, 7}}),
         QRect(3, 3, 5, 5)},
    };
    // Each case starts from a fresh 16 x 16 image, and dirty calls are cleared after the stroke is
    // built, so the single call checked comes from the press alone.
    for (const Case& c : cases) {
        useImage(16, 16);
        setBrushSize(c.size);
        Brushing stroke(QColor(Qt::red));
        forgetDirtyCalls();
        stroke.startAt(c.point);
        const std::string label =
            "size " + std::to_string(c.size) + " at " + testing::PrintToString(c.point);
        EXPECT_EQ(setPixels(stroke), c.painted)
            << label << ": " << describe(setPixels(stroke)).toStdString();
        EXPECT_TRUE(stroke.contains(c.point)) << label;
        // The square can be larger than the painted pixels. A size-1 press at the corner (5, 5)
        // paints only pixel (5, 5), yet its bounds and dirty rect span the 2 x 2 block (4, 4)
        // around that corner.
        EXPECT_EQ(stroke.reducedBounds(), QRectF(c.square)) << label;
        ASSERT_EQ(dirtyCalls().size(), 1) << label;
        EXPECT_EQ(QRectF(dirtyCalls()[0].rect), QRectF(c.square)) << label;
        EXPECT_EQ(dirtyCalls()[0].hint, NoDirtyMargin) << label;
        // A press adds exactly one path element, the point pressed.
        EXPECT_EQ(stroke.path().elementCount(), 1) << label;
    }
}

TEST_F(BrushingTest, LinesCoverWhatTheRoundPenCoversAndStayConnected) {
    struct Line {
        QPointF from;
        QPointF to;
    };
    const Line lines[] = {
        {QPointF(2, 5), QPointF(13, 5)},         {QPointF(2.5, 5.5), QPointF(13.5, 5.5)},
        {QPointF(5, 2), QPointF(5, 13)},         {QPointF(2, 2), QPointF(13, 13)},
        {QPointF(2.3, 3.1), QPointF(13.7, 8.6)}, {QPointF(3.9, 2.2), QPointF(6.1, 13.4)},
        {QPointF(7.5, 7.5), QPointF(7.5, 7.5)},
    };
    // Pixel centres closer than the radius, less 0.01, must be painted; those farther than the
    // radius, plus 0.01, must not be. Centres exactly on the pen's edge are left free either way.
    // The pixels under the two ends are exempt from the outside check, because a press paints the
    // pixel under the point even when its centre lies outside the pen, as with a size-1 press on a
    // corner.
    for (int size = 1; size <= 4; ++size)
        for (const Line& line : lines) {
            useImage(16, 16);
            setBrushSize(size);
            Brushing stroke(QColor(Qt::red));
            stroke.startAt(line.from);
            stroke.lineTo(line.to);
            const PixelSet painted = setPixels(stroke);
            const std::string label = "size " + std::to_string(size) + " from " +
                                      testing::PrintToString(line.from) + " to " +
                                      testing::PrintToString(line.to);
            // For size 1 the radius is 0.5. On the line from (2, 5) to (13, 5), the centres of
            // rows 4 and 5 are both exactly 0.5 away, so either row passes here.
            const double radius = 0.5 * size;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const double d =
                        distanceToSegment(QPointF(x + 0.5, y + 0.5), line.from, line.to);
                    if (d < radius - 0.01) {
                        EXPECT_TRUE(painted.contains({x, y})) << label;
                    }
                    const bool end =
                        QPoint(x, y) == pixelAt(line.from) || QPoint(x, y) == pixelAt(line.to);
                    if (d > radius + 0.01 && !end) {
                        EXPECT_FALSE(painted.contains({x, y})) << label;
                    }
                }
            EXPECT_TRUE(stroke.contains(line.from)) << label;
            EXPECT_TRUE(stroke.contains(line.to)) << label;
            // Diagonal neighbours count, so a steep size-1 line may step from corner to corner and
            // still pass.
            EXPECT_TRUE(connected(painted)) << label << ": " << describe(painted).toStdString();
        }
}

TEST_F(BrushingTest, AOnePixelLineAlongAPixelBorderPaintsOneRow) {
    // The general test leaves the two rows on the border free; this one pins the result to row 5
    // alone. It runs x = 2 through 9, including the pixel under the end point (9, 5).
    useImage(16, 16);
    setBrushSize(1);
    Brushing stroke(QColor(Qt::red));
    stroke.startAt(QPointF(2, 5));
    stroke.lineTo(QPointF(9, 5));
    EXPECT_EQ(setPixels(stroke), pixelsOf(QRect(2, 5, 8, 1)));
}

TEST_F(BrushingTest, ContainsLooksAtTheWorkspacePixelUnderThePoint) {
    // At factor 2, an image point is halved and then floored. So (11.9, 11.9) becomes 5.95, which
    // is pixel 5 and inside; (12, 12) becomes pixel 6; and (9.9, 10) gives x 4.95, pixel 4, so
    // both of those are outside.
    useImage(32, 32, 2);
    setBrushSize(1);
    Brushing stroke(QColor(Qt::red));
    stroke.startAt(QPointF(11, 11)); // workspace (5.5, 5.5): pixel (5, 5)
    EXPECT_EQ(setPixels(stroke), pixels({{5, 5}}));
    struct Case {
        QPointF point;
        bool inside;
    };
    const Case cases[] = {
        {QPointF(10, 10), true},  {QPointF(11.9, 11.9), true}, {QPointF(10, 11.5), true},
        {QPointF(12, 12), false}, {QPointF(9.9, 10), false},   {QPointF(-1, -1), false},
        {QPointF(100, 5), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stroke.contains(c.point), c.inside) << testing::PrintToString(c.point);
    // The bounding rect is in image coordinates: pixel (5, 5) times 2 gives (10, 10, 2, 2).
    EXPECT_EQ(QRectF(stroke.boundingRect()), QRectF(10, 10, 2, 2));
}

TEST_F(BrushingTest, TheBorderClipsTheBrushAndADotOutsidePaintsNothing) {
    useImage(16, 16);
    setBrushSize(4);
    Brushing stroke(QColor(Qt::red));
    // A dot entirely off the workspace paints nothing, keeps the empty bounds, and reports no
    // dirty call.
    stroke.startAt(QPointF(-10, -10));
    EXPECT_TRUE(setPixels(stroke).isEmpty());
    EXPECT_EQ(stroke.reducedBounds(), QRectF(0, 0, 0, 0));
    EXPECT_TRUE(dirtyCalls().isEmpty());

    // A size-4 dot at a pixel centre spans 5 x 5. The earlier case at (5.5, 5.5) gave (3, 3, 5,
    // 5), so here it would be (-2, -2, 5, 5), which the border clips to (0, 0, 3, 3).
    stroke.startAt(QPointF(0.5, 0.5));
    EXPECT_EQ(stroke.reducedBounds(), QRectF(0, 0, 3, 3));
    for (const QPair<int, int>& p : setPixels(stroke)) {
        EXPECT_LT(p.first, 3);
        EXPECT_LT(p.second, 3);
    }
    EXPECT_TRUE(stroke.contains(QPointF(0.5, 0.5)));
}

TEST_F(BrushingTest, AMoveDirtiesOnlyThePixelsItAdds) {
    // At a high zoom the brush covers the view: a move must not repaint its
    // whole square, only the edge it adds, in a few bands.
    useImage(128, 128, 2);
    setBrushSize(20);
    Brushing stroke(QColor(Qt::red));
    stroke.startAt(QPointF(40, 60)); // workspace (20, 30)
    struct Move {
        QPointF to;
        int pixelsAdded; // -1: some
    };
    // The last move returns to (44, 61), which the stroke has already covered, so it adds no
    // pixel. The anchor ends at workspace (22, 30.5).
    const Move moves[] = {{{41, 60}, -1}, {{44, 61}, -1}, {{60, 80}, -1}, {{44, 61}, 0}};
    for (const Move& move : moves) {
        SCOPED_TRACE(testing::PrintToString(move.to));
        const PixelSet before = setPixels(stroke);
        // Read before lineTo, which moves the anchor.
        const QPointF from = stroke.anchor();
        forgetDirtyCalls();
        stroke.lineTo(move.to);
        const PixelSet added = setPixels(stroke) - before;
        if (move.pixelsAdded >= 0) {
            EXPECT_EQ(added.size(), move.pixelsAdded);
        } else {
            EXPECT_FALSE(added.isEmpty());
        }
        // Every new pixel is repainted; nothing outside the ends' squares is.
        const QRect squares =
            brushSquare(from, 20, stroke.rect()) | brushSquare(stroke.anchor(), 20, stroke.rect());
        // brushSquare works in workspace pixels, so it is scaled by the factor 2 into image
        // coordinates to compare with the dirty calls.
        const QRectF squaresInImage(squares.x() * 2, squares.y() * 2, squares.width() * 2,
                                    squares.height() * 2);
        for (const DirtyCall& call : dirtyCalls())
            EXPECT_TRUE(squaresInImage.contains(call.rect));
        for (const QPair<int, int>& pixel : added) {
            const QRectF inImage(pixel.first * 2, pixel.second * 2, 2, 2);
            bool repainted = false;
            for (const DirtyCall& call : dirtyCalls())
                repainted = repainted || QRectF(call.rect).contains(inImage);
            EXPECT_TRUE(repainted) << pixel.first << ", " << pixel.second;
        }
        qreal dirtyArea = 0;
        for (const DirtyCall& call : dirtyCalls()) {
            EXPECT_EQ(call.hint, NoDirtyMargin);
            dirtyArea += call.rect.width() * call.rect.height();
        }
        // Each workspace pixel is 4 image units. For example, 10 new pixels allow 80 + 256 = 336
        // units of dirty area, and the move that adds nothing may still dirty up to 256.
        EXPECT_LE(dirtyArea, 2 * 4 * added.size() + 4 * 64) << "twice the new pixels, and a little";
        EXPECT_LE(dirtyCalls().size(), 24);
    }
    EXPECT_EQ(stroke.anchor(), QPointF(22, 30.5));
    EXPECT_FALSE(stroke.hasPendingSegment());
}

TEST_F(BrushingTest, AShiftSegmentIsPaintedOnlyByTheNextMove) {
    useImage(16, 16);
    setBrushSize(1);
    Brushing stroke(QColor(255, 0, 0));
    stroke.startAt(QPointF(2.5, 2.5));
    forgetDirtyCalls();
    // The straight end is stored as pending: only the press's pixel (2, 2) is in the picture. One
    // dirty rect, covering x = 2 through 12 of row 2, lets the canvas draw the pending segment.
    stroke.setStraightEnd(QPointF(12.5, 2.5));
    EXPECT_EQ(setPixels(stroke), pixels({{2, 2}}));
    EXPECT_TRUE(stroke.hasPendingSegment());
    ASSERT_EQ(dirtyCalls().size(), 1);
    EXPECT_EQ(QRectF(dirtyCalls()[0].rect), QRectF(2, 2, 11, 1));

    // The canvas shows the pending segment in the stroke's colour.
    QImage canvas(16, 16, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setPen(QPen(QColor(0, 0, 255), 0));
        // Painting while the stroke is being drawn shows the pending segment in the stroke's red,
        // not in the painter's blue pen.
        stroke.paint(&painter, ImageRectF(0, 0, 16, 16), Shape::PaintBeingDrawn, 0, 0);
    }
    EXPECT_EQ(canvas.pixel(7, 2), qRgb(255, 0, 0)); // the pending segment, in the stroke's colour

    // The next ordinary move paints from the anchor to where the mouse is now.
    stroke.lineTo(QPointF(12.5, 8.5));
    EXPECT_FALSE(stroke.hasPendingSegment());
    const PixelSet painted = setPixels(stroke);
    EXPECT_TRUE(painted.contains({12, 8}));
    EXPECT_FALSE(painted.contains({12, 2}));
    EXPECT_FALSE(painted.contains({7, 2}));
}

TEST_F(BrushingTest, ADabsRowSpansAreThePixelsItPaints) {
    // The canvas repaints the brush's footprint by these spans as it moves.
    for (int size = 1; size <= 13; ++size) {
        for (const QPointF offset : {QPointF(0, 0), QPointF(0.5, 0.5), QPointF(0.25, 0.73),
                                     QPointF(0.9, 0.1), QPointF(0.5, 0)}) {
            const QPointF centre = QPointF(20, 20) + offset;
            QImage picture(40, 40, QImage::Format_Mono);
            picture.fill(0);
            paintBrushSegment(&picture, centre, centre, size);
            for (int y = 0; y < 40; ++y) {
                // first = 40 and last = -1 mark a row with no painted pixel, so last >= first is
                // false exactly when the row is empty.
                int first = 40, last = -1;
                for (int x = 0; x < 40; ++x)
                    if (picture.pixelIndex(x, y)) {
                        first = std::min(first, x);
                        last = std::max(last, x);
                    }
                int left = 0, right = 0;
                const bool painted = brushDabSpan(centre, size, y, &left, &right);
                const std::string label = "size " + std::to_string(size) + " at " +
                                          testing::PrintToString(centre) + ", row " +
                                          std::to_string(y);
                // ASSERT stops at the first wrong row instead of reporting every row after it.
                ASSERT_EQ(painted, last >= first) << label;
                if (painted) {
                    ASSERT_EQ(left, first) << label;
                    ASSERT_EQ(right, last) << label;
                }
            }
        }
    }
}

TEST_F(BrushingTest, TheShownShiftSegmentIsRepaintedAwayByTheNextMove) {
    useImage(16, 16);
    setBrushSize(1);
    Brushing stroke(QColor(255, 0, 0));
    stroke.startAt(QPointF(2.5, 2.5));
    stroke.setStraightEnd(QPointF(12.5, 2.5));
    forgetDirtyCalls();
    // The mouse comes back down to the left: the segment shown to the right goes.
    stroke.lineTo(QPointF(2.5, 8.5));
    // All dirty rects are united; together they must cover the rect (2, 2, 11, 1) where the
    // pending segment was shown, so that it is erased.
    QRectF repainted;
    for (const DirtyCall& call : dirtyCalls())
        repainted = repainted.united(call.rect);
    EXPECT_TRUE(repainted.contains(QRectF(2, 2, 11, 1)));
}

TEST_F(BrushingTest, OwnColourKeepsThePensAlpha) {
    useImage(16, 16);
    setBrushSize(3);
    Brushing stroke(QColor(0, 200, 0));
    stroke.startAt(QPointF(8.5, 8.5));
    QImage canvas(16, 16, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        // Source mode stores the painted pixel without blending, so its alpha reads back exactly.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setPen(QPen(QColor(0, 0, 255, 100), 0));
        stroke.paint(&painter, ImageRectF(0, 0, 16, 16), Shape::PaintOutline, 1, 0);
        // The outline takes the stroke's RGB and keeps the pen's alpha of 100.
        EXPECT_EQ(painter.pen().color(), QColor(0, 200, 0, 100));
    }
    const QRgb shown = canvas.pixel(8, 8);
    EXPECT_EQ(qAlpha(shown), 100);
    EXPECT_EQ(qRed(shown), 0);
    // Green may be off by up to 2 from rounding as the painter works with alpha.
    EXPECT_NEAR(qGreen(shown), 200, 2);
    EXPECT_EQ(qBlue(shown), 0);
    EXPECT_EQ(qAlpha(canvas.pixel(2, 2)), 0);
}

TEST_F(BrushingTest, ClearErasesAndRepaintsThePaintedArea) {
    useImage(16, 16);
    setBrushSize(3);
    Brushing stroke(QColor(Qt::red));
    stroke.startAt(QPointF(5.5, 5.5));
    forgetDirtyCalls();
    stroke.clear();
    EXPECT_TRUE(setPixels(stroke).isEmpty());
    EXPECT_EQ(stroke.reducedBounds(), QRectF(0, 0, 0, 0));
    ASSERT_EQ(dirtyCalls().size(), 1);
    // A size-3 dab at the centre of pixel (5, 5) covered pixels 4 through 6, and that square is
    // dirtied once.
    EXPECT_EQ(QRectF(dirtyCalls()[0].rect), QRectF(4, 4, 3, 3));
}

TEST_F(BrushingTest, DestroyingAPaintedStrokeRepaintsItsArea) {
    useImage(16, 16);
    setBrushSize(3);
    {
        Brushing stroke(QColor(Qt::red));
        stroke.startAt(QPointF(5.5, 5.5));
        forgetDirtyCalls();
    }
    // Destroying the stroke dirties what it painted. The empty stroke below dirties nothing.
    ASSERT_EQ(dirtyCalls().size(), 1);
    EXPECT_EQ(QRectF(dirtyCalls()[0].rect), QRectF(4, 4, 3, 3));
    forgetDirtyCalls();
    { Brushing empty(QColor(Qt::red)); }
    EXPECT_TRUE(dirtyCalls().isEmpty());
}

TEST_F(BrushingTest, MaskIsThePaintedBoundsGrownByOnePixel) {
    useImage(32, 32, 2);
    setBrushSize(3);
    Brushing stroke(QColor(Qt::red));
    // The painted bounds (4, 4, 3, 3), grown by one pixel, give offset (3, 3) and size 5 x 5;
    // inside the mask the painted pixels sit at 1 through 3.
    stroke.startAt(QPointF(11, 11)); // workspace pixel (5, 5): pixels 4..6
    const QImage mask = stroke.renderMask(QPen(), QBrush());
    ASSERT_FALSE(mask.isNull());
    EXPECT_EQ(mask.format(), QImage::Format_Indexed8);
    EXPECT_EQ(mask.offset(), QPoint(3, 3));
    EXPECT_EQ(mask.size(), QSize(5, 5));
    EXPECT_EQ(setPixels(mask), pixelsOf(QRect(1, 1, 3, 3)));
    EXPECT_EQ(mask.pixelIndex(2, 2), 1);

    // An empty stroke still gives an image, with no pixel set.
    Brushing empty(QColor(Qt::red));
    const QImage emptyMask = empty.renderMask(QPen(), QBrush());
    ASSERT_FALSE(emptyMask.isNull());
    EXPECT_TRUE(setPixels(emptyMask).isEmpty());
}

// No memory for the mask is an allocation that failed, which an engine
// command must tell apart from a stroke that covers no pixel.
TEST_F(BrushingTest, AMaskThereIsNoMemoryForThrows) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "an address-space limit cannot be set under a sanitizer";
#endif
    // Painted all over, 16000 x 16000: its mask, a byte a pixel, takes 256
    // MB, more than the process has mapped at all (so no free block in it
    // holds the mask).
    QImage picture(16000, 16000, QImage::Format_Mono);
    // The picture, one bit per pixel at 2000 bytes per row and about 32 MB, is allocated and
    // filled before the limit applies.
    ASSERT_FALSE(picture.isNull());
    picture.fill(1);
    Brushing stroke(QColor(Qt::red));
    stroke.setPicture(picture);
    // 64 << 20 bytes is 64 MB, below the mask's 256 MB, so building the mask must fail with
    // bad_alloc rather than return an image.
    const test_support::AddressSpaceLimit full(64 << 20);
    EXPECT_THROW(stroke.renderMask(QPen(), QBrush()), std::bad_alloc);
}

TEST_F(BrushingTest, HitTestFindsPaintedPixelsWithTheArrowCursor) {
    useImage(16, 16);
    setBrushSize(1);
    Brushing stroke(QColor(Qt::red));
    stroke.startAt(QPointF(2.5, 2.5));
    stroke.lineTo(QPointF(10.5, 2.5));
    stroke.lineTo(QPointF(10.5, 10.5));
    const ShapeHit hit = stroke.hitTest(QPointF(6.5, 2.5));
    EXPECT_EQ(hit.kind, ShapeHit::Inside);
    EXPECT_EQ(hit.cursor, Qt::ArrowCursor);
    EXPECT_EQ(hit.point, QPointF(6.5, 2.5));
    // (5.5, 7.5) lies inside the stroke's bounding box but off its painted pixels, so only painted
    // pixels count as a hit.
    EXPECT_EQ(stroke.hitTest(QPointF(5.5, 7.5)).kind, ShapeHit::None); // inside the bounds only
    EXPECT_EQ(stroke.hitTest(QPointF(14.5, 14.5)).kind, ShapeHit::None);

    // A stroke cannot be dragged.
    ShapeHit grab = hit;
    stroke.beginDrag(grab, QPointF(6.5, 2.5));
    stroke.drag(grab, QPointF(8.5, 5.5));
    // The drag calls are accepted, but endDrag reports no change and the pixels stay where they
    // were.
    EXPECT_FALSE(stroke.endDrag(grab, QPointF(8.5, 5.5)));
    EXPECT_TRUE(stroke.contains(QPointF(6.5, 2.5)));
}

// A stroke of a few segments at factor 2 with a colour that is not opaque.
class BrushingMapTest : public BrushingTest {
protected:
    void SetUp() override {
        BrushingTest::SetUp();
        useImage(80, 60, 2);
        setBrushSize(5);
        stroke_ = std::make_unique<Brushing>(QColor(200, 30, 40, 180));
        stroke_->startAt(QPointF(11, 13));
        stroke_->lineTo(QPointF(31, 17.5));
        stroke_->lineTo(QPointF(52.25, 40));
        // This is set last, so the maps below hold a stroke that has a pending segment.
        stroke_->setStraightEnd(QPointF(70, 40)); // pending, not stored
    }
    std::unique_ptr<Brushing> stroke_;
};

TEST_F(BrushingMapTest, KeysAndTheStoredBitmap) {
    const QVariantMap map = stroke_->toVariant().toMap();
    // The keys come back in QVariantMap's sorted order, where the uppercase "Bitmap" sorts first.
    EXPECT_EQ(map.keys(), (QStringList{"Bitmap", "boundingReducedRect_", "color_", "path_"}));
    EXPECT_EQ(map.value("Bitmap").userType(), int(QMetaType::QBitmap));
    // Painted pixels are stored with index 0.
    const QImage stored = map.value("Bitmap").value<QBitmap>().toImage();
    // The press at image (11, 13) is workspace pixel (5, 6); (39, 1) is far from every segment, so
    // it keeps index 1.
    EXPECT_EQ(stored.pixelIndex(11 / 2, 13 / 2), 0);
    EXPECT_EQ(stored.pixelIndex(39, 1), 1);
}

TEST_F(BrushingMapTest, ReadingTheMapGivesTheSameStroke) {
    const Brushing read(stroke_->toVariant());
    EXPECT_EQ(read.format(), QImage::Format_Mono);
    EXPECT_EQ(read.size(), stroke_->size());
    EXPECT_EQ(setPixels(read), setPixels(*stroke_));
    EXPECT_TRUE(read.picture() == stroke_->picture());
    EXPECT_EQ(read.path(), stroke_->path());
    EXPECT_EQ(read.reducedBounds(), stroke_->reducedBounds());
    EXPECT_EQ(read.colour(), stroke_->colour());
    EXPECT_EQ(read.colorTable(), stroke_->colorTable());
    // The pending segment is not stored, and the anchor reads back as (0, 0).
    EXPECT_FALSE(read.hasPendingSegment());
    EXPECT_EQ(read.anchor(), QPointF(0, 0));
}

TEST_F(BrushingMapTest, AStrokeWrittenToAFileAndReadBackEqualsItBitForBit) {
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << stroke_->toVariant();
    }
    QVariant map;
    QDataStream in(bytes);
    in >> map;
    // An Ok status means the whole variant came back through the stream, as it would from a file.
    ASSERT_EQ(in.status(), QDataStream::Ok);

    const Brushing read(map);
    ASSERT_EQ(read.size(), stroke_->size());
    // Checked pixel by pixel with ASSERT, so the first difference stops the test and reports its
    // coordinates.
    for (int y = 0; y < read.height(); ++y)
        for (int x = 0; x < read.width(); ++x)
            ASSERT_EQ(read.pixelIndex(x, y), stroke_->pixelIndex(x, y)) << x << ", " << y;
    EXPECT_EQ(read.path(), stroke_->path());
    EXPECT_EQ(read.reducedBounds(), stroke_->reducedBounds());
    EXPECT_EQ(read.colour(), stroke_->colour());
    // What the engine gets is the same too.
    Brushing original(*stroke_);
    EXPECT_TRUE(Brushing(read).renderMask(QPen(), QBrush()) ==
                original.renderMask(QPen(), QBrush()));
}

TEST_F(BrushingMapTest, AMapWithoutAPictureReadsAsAnEmptyStroke) {
    QVariantMap map = stroke_->toVariant().toMap();
    map.remove("Bitmap");
    const Brushing read(map);
    // With no "Bitmap" key the stroke reads as null, so even the pixel under the original press is
    // not contained and its mask is null.
    EXPECT_TRUE(read.isNull());
    EXPECT_FALSE(read.contains(QPointF(11, 13)));
    EXPECT_TRUE(Brushing(read).renderMask(QPen(), QBrush()).isNull());
}

TEST_F(BrushingMapTest, ACopyKeepsEverythingButEdgesAndPixelState) {
    const Brushing copy(*stroke_);
    EXPECT_EQ(setPixels(copy), setPixels(*stroke_));
    EXPECT_EQ(copy.path(), stroke_->path());
    EXPECT_EQ(copy.reducedBounds(), stroke_->reducedBounds());
    EXPECT_EQ(copy.anchor(), stroke_->anchor());
    EXPECT_EQ(copy.straightEnd(), stroke_->straightEnd());
    EXPECT_EQ(copy.colour(), stroke_->colour());
    // Everything else matches the original, but the copy's pixelState does not equal the
    // original's.
    EXPECT_NE(copy.pixelState(), stroke_->pixelState());
}

} // namespace
