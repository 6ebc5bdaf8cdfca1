// The colour workspace on the real engine: a bucket turns the pixels of the
// selected colours into marks of the class, exactly those, and the blend
// step runs only when the panel asks for it; a selection kept while a
// project opens lights the project's marks once the engine has them.
#include "colour_workspace/colour_workspace.h"

#include "colour_space.h"
#include "colour_workspace/colour_display.h"
#include "document/document_fixture.h"
#include "engine_bridge/vardek_command.h"
#include "files/project_io.h"
#include "files/replacing_file.h"
#include "files/zt_source_image.h"
#include "model/gm_status_array.h"
#include "support/test_environment.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Pixels of many lightnesses (600 x 400 unless asked otherwise): a pattern
// that changes colour from pixel to pixel, so a selection covers pixels
// scattered everywhere.
QImage pattern(int width = 600, int height = 400) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(
                x, y, qRgb((x * 7 + y * 13) % 256, (x * 3 + y * 5) % 256, (x * 11 + y * 2) % 256));
    return image;
}

class ColourWorkspaceDocumentTest : public DocumentFixture {
protected:
    ColourWorkspaceDocumentTest()
        : window(std::make_unique<QWidget>()),
          panel(new ColourWorkspace(window.get(), nullptr, QStringLiteral("C"))),
          display(panel->colourDisplay_) {}
    ~ColourWorkspaceDocumentTest() override { window.reset(); }

    // The workspace pixels whose lightness lies in [low, high], and whether
    // exactly they (and no others) carry `status`.
    ::testing::AssertionResult exactlyLightnesses(int low, int high, uchar status) const {
        const QImage& source = model()->workspaceImage();
        const QImage& statuses = model()->statusArray()->statusImage();
        int expected = 0, wrong = 0;
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x) {
                const int l = Bx::colour::lightness(source.pixel(x, y));
                const bool selected = l >= low && l <= high;
                expected += selected;
                const bool marked = (statuses.pixelIndex(x, y) & 15) == status;
                wrong += selected != marked;
            }
        if (expected == 0) return ::testing::AssertionFailure() << "nothing selected";
        if (wrong) return ::testing::AssertionFailure() << wrong << " pixels differ";
        return ::testing::AssertionSuccess() << expected << " pixels";
    }

    std::unique_ptr<QWidget> window;
    ColourWorkspace* panel;
    ColourDisplay* display;
};

TEST_F(ColourWorkspaceDocumentTest, ABucketRightAfterSelectingAssignsExactlyTheSelectedPixels) {
    openImage(pattern());
    ASSERT_FALSE(panel->image().isNull());
    // Lightness across at 5 colour bits: a pick selects a bin of eight values.
    display->colourPicked(QColor::fromHsl(0, 0, 40), Qt::NoModifier);
    model()->statusArray()->waitForHighlight();
    // A new selection, and at once the bucket: its pass may well be running.
    display->colourPicked(QColor::fromHsl(0, 0, 200), Qt::NoModifier);
    panel->toKeep();
    EXPECT_TRUE(display->selectionEmpty());
    waitIdle();
    EXPECT_TRUE(exactlyLightnesses(200, 207, 2));

    // Clearing the masks of a range takes them off exactly there.
    display->colourPicked(QColor::fromHsl(0, 0, 200), Qt::NoModifier);
    panel->toUnassigned();
    waitIdle();
    EXPECT_EQ(countWith(2 | 4 | 8), 0);
}

TEST_F(ColourWorkspaceDocumentTest, TheBlendStepRunsOnlyWithAddBlendMaskAutomatically) {
    openImage(twoHalves());
    analyse();
    // The dark half to delete, then the light half to keep.
    display->colourPicked(QColor(40, 60, 30), Qt::NoModifier);
    panel->toDrop();
    waitIdle();
    ASSERT_EQ(countWith(4), 40 * 60);
    display->colourPicked(QColor(220, 200, 230), Qt::NoModifier);
    panel->toKeep();
    waitIdle();
    EXPECT_EQ(countWith(2), 40 * 60);
    EXPECT_EQ(countWith(8), 0);

    panel->setAutoBlend(true);
    EXPECT_TRUE(panel->autoBlend->isChecked());
    display->colourPicked(QColor(220, 200, 230), Qt::NoModifier);
    panel->toKeep();
    waitIdle();
    EXPECT_GT(countWith(8), 0) << "blend where keep meets delete";
}

TEST_F(ColourWorkspaceDocumentTest, WithoutAnImageOrASelectionABucketDoesNothing) {
    panel->toKeep();
    EXPECT_TRUE(model()->brushings().isEmpty());
    openImage(twoHalves());
    panel->toKeep(); // an empty highlight: an assignment of nothing
    waitIdle();
    EXPECT_EQ(countWith(2 | 4 | 8), 0);
}

// A project's statuses reach the engine after its status image is shown,
// and the panel highlights the selection shown again over a new status
// image: on a large image that pass still runs while the engine writes the
// project's statuses. The pass reads the statuses the last finished command
// left, never the bytes the engine is writing (the thread sanitizer's build
// reports that), and once the project's statuses are in, the highlight
// lights exactly the selected colours among its keep marks.
TEST_F(ColourWorkspaceDocumentTest, ASelectionShownWhileAProjectOpensLightsTheProjectsMarks) {
    // Small enough for the sanitizer to recall every access of a pass.
    openImage(pattern(80, 60));
    stroke(QPointF(0, 15), QPointF(79, 45), VkStatusKeep, VkScopeExact);
    ASSERT_GT(countWith(VkStatusKeep), 0);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("marks.oztp"));
    {
        ReplacingFile out(file);
        ASSERT_TRUE(out.open());
        ASSERT_TRUE(project_io::saveProject(out));
    }
    // Only keep marks are viewed: the highlight depends on the statuses.
    for (QToolButton* view : {panel->viewUnassigned_, panel->viewDrop_, panel->viewBlend_})
        view->click();
    ASSERT_EQ(display->highlightStatusMask(), VkStatusKeep);

    // A colour picked while the project opens, before its status image is
    // there (the new image clears the selection first).
    const QColor picked = QColor::fromHsl(0, 0, 200);
    const QMetaObject::Connection pick = QObject::connect(
        model(), &GmModel::tellImageChanged, panel, [this, picked](const ZtSourceImage* image) {
            if (image) display->colourPicked(picked, Qt::NoModifier);
        });
    // The engine's worker is held as it starts to write the project's statuses.
    struct Hold {
        std::atomic<bool> held{false};
        std::atomic<bool> release{false};
    };
    const auto hold = std::make_shared<Hold>();
    VardekThread* const engine = &thread();
    const QMetaObject::Connection holding = QObject::connect(
        engine, &QThread::started, engine,
        [engine, hold] {
            VardekCommand* const command = engine->currentCommand();
            if (!command || !command->inherits("VkCmdSetStatus")) return;
            hold->held = true;
            while (!hold->release.load())
                QThread::msleep(1);
        },
        Qt::DirectConnection);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const bool loaded = project_io::loadProject(in, file);
    const bool held = loaded && test_support::waitFor([&] { return hold->held.load(); });
    hold->release = true;
    QObject::disconnect(holding);
    if (held) {
        // The image here is small, and the pass begun when its status image
        // arrived may well have ended before the engine began: the arrival
        // is told again once the engine has written, before its command is
        // seen to end, so that the pass and the writes are as unordered as
        // on a large image.
        QElapsedTimer waited;
        waited.start();
        while (engine->isRunning() && waited.elapsed() < 60000)
            QThread::msleep(1);
        emit model()->statusImageChanged(&model()->statusArray()->statusImage());
        model()->statusArray()->waitForHighlight();
    }
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(held);
    waitIdle();
    QObject::disconnect(pick);
    ASSERT_FALSE(display->selectionEmpty());
    GmStatusArray* array = model()->statusArray();
    array->waitForHighlight();

    // Lightness 200 to 207 (a bin of eight at 5 colour bits) under keep marks.
    const QImage& source = model()->workspaceImage();
    const QImage& statuses = array->statusImage();
    const QImage& highlight = array->highlightImage();
    ASSERT_EQ(highlight.size(), source.size());
    int lit = 0, selectedElsewhere = 0, wrong = 0;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const int l = Bx::colour::lightness(source.pixel(x, y));
            const bool selected = l >= 200 && l <= 207;
            const bool keep = (statuses.pixelIndex(x, y) & VkStatusKeep) != 0;
            lit += selected && keep;
            selectedElsewhere += selected && !keep;
            wrong += (selected && keep) != (highlight.pixelIndex(x, y) != 0);
        }
    EXPECT_GT(lit, 0);
    EXPECT_GT(selectedElsewhere, 0);
    EXPECT_EQ(wrong, 0);
}

} // namespace
