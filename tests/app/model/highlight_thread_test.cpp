/*
 * Tests the highlight passes. Set1DThread marks each pixel whose value on one colour channel is
 * selected, and Set2DThread each pixel whose pair of values on two channels is selected, both only
 * where the pixel's status has a bit in the given mask. Each pass writes into a one-bit output
 * over a rectangle and can be limited further by a patch mask. The tests cover running on the
 * caller when no thread starts, stopping and restarting, and reading images their owner has let
 * go. StatusArrayHighlightTest drives the same passes through GmStatusArray over the model's
 * workspace, while the opacity slider moves and until the view is told to repaint.
 */
#include "model/highlight_thread.h"

#include "model/gm_model.h"
#include "model/gm_status_array.h"
#include "model_fixture.h"
#include "support/test_environment.h"
#include "support/thread_faults.h"

#include <QSlider>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bx::colour::channel;

// Four colours a row, two rows, with their hue, lightness and saturation:
//   (255, 0, 0)      0 127 255    (0, 255, 0)      85 127 255
//   (0, 0, 255)    170 127 255    (200, 100, 50)   14 125 153
//   white            0 255   0    black             0   0   0
//   (128, 128, 128)  0 128   0    (10, 20, 30)    148  20 127
// and their statuses: unassigned, keep, delete, blend; unassigned,
// unassigned, keep, keep with a forced edge (0x12).
struct Fixture {
    Fixture() : source(4, 2, QImage::Format_ARGB32), status(4, 2, QImage::Format_Indexed8) {
        const QRgb colours[8] = {qRgb(255, 0, 0),     qRgb(0, 255, 0),     qRgb(0, 0, 255),
                                 qRgb(200, 100, 50),  qRgb(255, 255, 255), qRgb(0, 0, 0),
                                 qRgb(128, 128, 128), qRgb(10, 20, 30)};
        const uchar statuses[8] = {1, 2, 4, 8, 1, 1, 2, 0x12};
        for (int i = 0; i < 8; ++i) {
            // Pixel i sits at (i % 4, i / 4), so the colour and status tables read row by row as
            // in the comment above.
            source.setPixel(i % 4, i / 4, colours[i]);
            status.scanLine(i / 4)[i % 4] = statuses[i];
        }
    }
    QImage source;
    QImage status;
};

// A highlight image of 4 x 2 with every pixel `index`.
QImage output(int index) {
    QImage image(4, 2, QImage::Format_Mono);
    image.fill(index);
    return image;
}

// The pixels as "0110 1000" (row by row).
std::string bits(const QImage& image) {
    std::string text;
    for (int y = 0; y < image.height(); ++y) {
        if (y) text += ' ';
        for (int x = 0; x < image.width(); ++x)
            text += image.pixelIndex(x, y) ? '1' : '0';
    }
    return text;
}

// How many pixels of a one-bit image have index 1.
int countSet(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelIndex(x, y);
    return count;
}

std::vector<bool> values(std::initializer_list<int> list) {
    // Flags one entry for each channel value from 0 to 255, the form a one-axis selection takes.
    std::vector<bool> selection(256, false);
    for (int v : list)
        selection[std::size_t(v)] = true;
    return selection;
}

QImage pairs(std::initializer_list<std::pair<int, int>> list) {
    // A 256 x 256 map with pixel (first, second) set: first is the horizontal axis's value and
    // second the vertical's.
    QImage map(256, 256, QImage::Format_Mono);
    map.fill(0);
    for (const auto& pair : list)
        map.setPixel(pair.first, pair.second, 1);
    return map;
}

// Where the system starts no thread (its task limit reached, no room for
// another stack), the pass runs at once on the calling thread, to the same
// marks; the next pass goes back to a thread of its own.
TEST(HighlightThreadTest, APassTheSystemGivesNoThreadForRunsHere) {
    Fixture fixture;
    Set1DThread thread;
    thread.setSelection(values({127}), channel::Lightness);
    QImage highlight = output(0);
    {
        // While this refusal lives, starting a thread fails. The pass must still have ended when
        // startPass returns, with red, green and blue, each at lightness 127, marked.
        thread_faults::ScopedRefusal refusal;
        thread.startPass(&highlight, fixture.source, fixture.status, QImage(), QRect(0, 0, 4, 2),
                         15);
        EXPECT_EQ(thread_faults::refusals(), 1);
        EXPECT_TRUE(thread.hasPassEnded());
        EXPECT_EQ(bits(highlight), "1110 0000");
    }
    // Outside the scope, threads start again. This pass also clears pixels 1 and 2 from before,
    // because each visited pixel is rewritten, which leaves red and white marked.
    thread.setSelection(values({255}), channel::Red);
    thread.startPass(&highlight, fixture.source, fixture.status, QImage(), QRect(0, 0, 4, 2), 15);
    thread.waitForPass();
    EXPECT_EQ(bits(highlight), "1000 1000");
    EXPECT_TRUE(thread.isFinished());
}

struct OneAxisCase {
    const char* name;
    channel axis;
    std::vector<bool> selection;
    VkPixelStatus mask;
    int before;
    const char* after;
};

TEST(HighlightThreadTest, OneAxisMarksTheViewedPixelsOfTheSelectedValues) {
    // Masks use the fixture's status bits: 15 views all four, and 6 views keep and delete, so the
    // unassigned red pixel drops out of lightness 127. The forced-edge pixel (0x12) still has the
    // keep bit, so mask 2 marks it. An empty selection or an empty mask clears the visited pixels,
    // while an axis outside the six leaves the output untouched.
    const OneAxisCase cases[] = {
        {"hue 85", channel::Hue, values({85}), 15, 0, "0100 0000"},
        {"lightness 127", channel::Lightness, values({127}), 15, 0, "1110 0000"},
        {"lightness 127, keep and delete viewed", channel::Lightness, values({127}), 6, 0,
         "0110 0000"},
        {"saturation 0", channel::Saturation, values({0}), 15, 0, "0000 1110"},
        {"red 255", channel::Red, values({255}), 15, 0, "1000 1000"},
        {"green 255", channel::Green, values({255}), 15, 0, "0100 1000"},
        {"blue 30, keep viewed (a forced edge too)", channel::Blue, values({30}), 2, 0,
         "0000 0001"},
        {"blue 30, unassigned viewed", channel::Blue, values({30}), 1, 0, "0000 0000"},
        {"nothing selected clears", channel::Red, values({}), 15, 1, "0000 0000"},
        {"no status viewed clears", channel::Red, values({255}), 0, 1, "0000 0000"},
        {"an axis outside the six visits nothing", channel::NonRgb, values({255}), 15, 1,
         "1111 1111"},
    };
    Fixture fixture;
    for (const OneAxisCase& c : cases) {
        // A fresh thread for each case, so no selection or output carries over.
        Set1DThread thread;
        QImage highlight = output(c.before);
        thread.setSelection(c.selection, c.axis);
        thread.startPass(&highlight, fixture.source, fixture.status, QImage(), QRect(0, 0, 4, 2),
                         c.mask);
        thread.waitForPass();
        EXPECT_EQ(bits(highlight), c.after) << c.name;
    }
}

struct TwoAxisCase {
    const char* name;
    channel horizontal;
    channel vertical;
    QImage selection;
    int before;
    const char* after;
};

TEST(HighlightThreadTest, TwoAxesMarkThePixelsOfTheSelectedPairs) {
    // The map is read as (horizontal value, vertical value): lightness-hue finds red at (127, 0),
    // and hue-lightness finds green at (85, 127). On red-green, (255, 255) is white and (200, 100)
    // is pixel 3; on blue-red, (255, 0) is blue and (128, 128) is grey. Pairing an axis with
    // itself, or an RGB channel with a hue, lightness or saturation one, visits nothing.
    const TwoAxisCase cases[] = {
        {"hue-lightness", channel::Hue, channel::Lightness, pairs({{85, 127}}), 0, "0100 0000"},
        {"lightness-hue reads (lightness, hue)", channel::Lightness, channel::Hue,
         pairs({{127, 0}}), 0, "1000 0000"},
        {"saturation-lightness", channel::Saturation, channel::Lightness, pairs({{0, 255}, {0, 0}}),
         0, "0000 1100"},
        {"red-green", channel::Red, channel::Green, pairs({{255, 255}, {200, 100}}), 0,
         "0001 1000"},
        {"blue-red", channel::Blue, channel::Red, pairs({{255, 0}, {128, 128}}), 0, "0010 0010"},
        {"green-blue, nothing selected", channel::Green, channel::Blue, pairs({}), 1, "0000 0000"},
        {"an axis with itself visits nothing", channel::Hue, channel::Hue, pairs({{0, 0}}), 1,
         "1111 1111"},
        {"two families visit nothing", channel::Red, channel::Hue, pairs({{255, 0}}), 1,
         "1111 1111"},
    };
    Fixture fixture;
    for (const TwoAxisCase& c : cases) {
        Set2DThread thread;
        QImage highlight = output(c.before);
        thread.setSelection(c.selection, c.horizontal, c.vertical);
        thread.startPass(&highlight, fixture.source, fixture.status, QImage(), QRect(0, 0, 4, 2),
                         15);
        thread.waitForPass();
        EXPECT_EQ(bits(highlight), c.after) << c.name;
    }
}

TEST(HighlightThreadTest, APatchMaskLimitsThePassToItsPixelsAtItsOffset) {
    Fixture fixture;
    // Two pixels wide, one high, at (1, 1): only its first pixel is inside.
    QImage mask(2, 1, QImage::Format_Indexed8);
    mask.setColorCount(2);
    // A mask value of 1 puts a pixel inside the patch, and 0 leaves it outside.
    mask.scanLine(0)[0] = 1;
    mask.scanLine(0)[1] = 0;
    mask.setOffset(QPoint(1, 1));
    Set1DThread thread;
    thread.setSelection(values({}), channel::Red);
    QImage highlight = output(1);
    // The empty selection clears each visited pixel, so the single 0 at (1, 1) shows the one pixel
    // visited. (2, 1) stays 1 because its mask entry is 0.
    thread.startPass(&highlight, fixture.source, fixture.status, mask, QRect(1, 1, 2, 1), 15);
    thread.waitForPass();
    EXPECT_EQ(bits(highlight), "1111 1011");

    // A patch reaching past the image's edge visits only what lies on it.
    mask = QImage(4, 3, QImage::Format_Indexed8);
    mask.fill(1);
    mask.setOffset(QPoint(2, 1));
    thread.setSelection(values({}), channel::Red);
    highlight = output(1);
    // The 4 x 3 mask at (2, 1) covers columns 2 to 5 and rows 1 to 3. Only (2, 1) and (3, 1) lie
    // on the 4 x 2 image, and only those are cleared.
    thread.startPass(&highlight, fixture.source, fixture.status, mask, QRect(2, 1, 4, 3), 15);
    thread.waitForPass();
    EXPECT_EQ(bits(highlight), "1111 1100");
}

TEST(HighlightThreadTest, ANullRectangleLeavesTheOutputAlone) {
    Fixture fixture;
    Set1DThread thread;
    thread.setSelection(values({}), channel::Red);
    QImage highlight = output(1);
    // A null rectangle visits nothing, so the all-ones output is unchanged after the pass.
    thread.startPass(&highlight, fixture.source, fixture.status, QImage(), QRect(), 15);
    thread.waitForPass();
    EXPECT_EQ(bits(highlight), "1111 1111");
}

// A photograph-sized workspace, every pixel red and unassigned.
struct BigImages {
    // Six million pixels, all red 255 with unassigned status, so a full pass marks every pixel and
    // gives a stop room to land before the end.
    BigImages()
        : source(3000, 2000, QImage::Format_ARGB32), status(3000, 2000, QImage::Format_Indexed8) {
        source.fill(qRgb(255, 0, 0));
        status.fill(1);
    }
    QImage source;
    QImage status;
};

TEST(HighlightThreadTest, StopEndsAPassAtOncePartlyDoneAndTheThreadFinishes) {
    BigImages big;
    Set1DThread thread;
    thread.setSelection(values({255}), channel::Red);
    QImage highlight(3000, 2000, QImage::Format_Mono);
    highlight.fill(0);
    thread.startPass(&highlight, big.source, big.status, QImage(), highlight.rect(), 15);
    // stopAndWait returns with the thread finished and the bottom-right pixel unmarked, which
    // shows the pass ended early.
    thread.stopAndWait();
    EXPECT_TRUE(thread.isFinished());
    EXPECT_EQ(highlight.pixelIndex(2999, 1999), 0) << "the last pixel was never reached";

    // The next pass runs to its end.
    thread.startPass(&highlight, big.source, big.status, QImage(), highlight.rect(), 15);
    // The stop does not carry into the next pass: stopRequested is false again and the last pixel
    // is marked.
    thread.waitForPass();
    EXPECT_FALSE(thread.stopRequested());
    EXPECT_EQ(highlight.pixelIndex(2999, 1999), 1);
}

TEST(HighlightThreadTest, APassReadsItsOwnCopiesOfTheImagesItWasGiven) {
    auto big = std::make_unique<BigImages>();
    Set2DThread thread;
    // The red-green pair (255, 0) matches every pixel of the all-red image.
    thread.setSelection(pairs({{255, 0}}), channel::Red, channel::Green);
    QImage highlight(3000, 2000, QImage::Format_Mono);
    highlight.fill(0);
    thread.startPass(&highlight, big->source, big->status, QImage(), highlight.rect(), 15);
    // The owner lets its images go while the pass reads them.
    big.reset();
    thread.waitForPass();
    // All 6,000,000 pixels are marked even though the owner freed its images mid-pass, so the pass
    // read its own copies.
    EXPECT_EQ(countSet(highlight), 3000 * 2000);
}

// The status array's passes over the model's workspace image.
class StatusArrayHighlightTest : public ModelFixture {
protected:
    // The slider is local to each test, so the shared static pointer is cleared, which keeps later
    // tests from reaching it after it is gone.
    ~StatusArrayHighlightTest() override { GmStatusArray::setOpacitySlider(nullptr); }
};

TEST_F(StatusArrayHighlightTest, TheOverlayCanChangeWhileAPassRuns) {
    useImage(2400, 1600); // every pixel (90, 120, 150)
    // One status byte per pixel, so a row is 2400 bytes.
    const int rowBytes = 2400;
    std::vector<uchar> bytes(std::size_t(rowBytes) * 1600, VkStatusKeep);
    VkImage handle{2400, 1600, rowBytes, VkKindStatus, bytes.data()};
    QSlider opacity;
    opacity.setRange(0, 100);
    GmStatusArray::setOpacitySlider(&opacity);
    GmStatusArray array;
    array.setImage(&handle);

    // Green 120 matches every workspace pixel and every status is keep. So once waitForHighlight
    // returns after the slider's 21 moves, all 3,840,000 pixels must be marked.
    array.highlightChanged(values({120}), channel::Green, VkStatusKeep);
    // Each move gives the status image a new colour table (a new image over
    // the engine's bytes) and the highlight a new colour.
    for (int value = 0; value <= 100; value += 5)
        opacity.setValue(value);
    array.waitForHighlight();
    EXPECT_EQ(countSet(array.highlightImage()), 2400 * 1600);
    // After the moves, the status image still reads straight from the engine's bytes rather than
    // from a copy.
    EXPECT_EQ(array.statusImage().constBits(), bytes.data());

    // The array lets go of the handle while the local bytes still exist.
    array.setImage(nullptr);
}

TEST_F(StatusArrayHighlightTest, AnEndedPassHasTheImageRepaintedWithItsHighlight) {
    useImage(400, 300);
    std::vector<uchar> bytes(std::size_t(400) * 300, VkStatusUnassigned);
    VkImage handle{400, 300, 400, VkKindStatus, bytes.data()};
    GmStatusArray array;
    array.setImage(&handle);
    // Earlier dirty calls are forgotten, so the wait below sees only the one this pass causes.
    forgetDirtyCalls();
    array.highlightChanged(values({120}), channel::Green, 15);
    ASSERT_TRUE(test_support::waitFor([this] { return !dirtyCalls().isEmpty(); }));
    EXPECT_TRUE(array.set1DThread()->hasPassEnded());
    // The repaint covers the whole image rectangle. Mask 15 includes unassigned, so all 120,000
    // pixels are marked.
    EXPECT_EQ(dirtyCalls().last().rect, GmModel::instance()->imageRect());
    EXPECT_EQ(countSet(array.highlightImage()), 400 * 300);
    array.setImage(nullptr);
}

TEST_F(StatusArrayHighlightTest, WaitingForTheHighlightNeverStopsIt) {
    useImage(2400, 1600);
    std::vector<uchar> bytes(std::size_t(2400) * 1600, VkStatusUnassigned);
    VkImage handle{2400, 1600, 2400, VkKindStatus, bytes.data()};
    GmStatusArray array;
    array.setImage(&handle);
    array.highlightChanged(pairs({{120, 150}}), channel::Green, channel::Blue, 15);
    // waitForHighlight waits for the pass to end without asking it to stop, so the pair (120, 150)
    // on green-blue marks all 3,840,000 pixels.
    array.waitForHighlight();
    EXPECT_FALSE(array.set2DThread()->stopRequested());
    EXPECT_EQ(countSet(array.highlightImage()), 2400 * 1600);
    array.setImage(nullptr);
}

} // namespace
