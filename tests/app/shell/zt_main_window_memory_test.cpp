// Engine commands that run out of memory, on the window's real engine: the
// status bar says so for the command, no "Internal Error" box comes, the
// document is as it was, and the next command works.
#include "main_window_fixture.h"

#include "engine_bridge/vardek_thread.h"
#include "model/gm_model.h"
#include "model/gm_status_array.h"
#include "model/segmentation_stuff.h"
#include "panels/edge_detection_options.h"
#include "panels/image_edge_finder.h"
#include "support/test_environment.h"

#include <QStatusBar>

#include <gtest/gtest.h>

#include "core/fault_injection.h"
#include "vardek.h"

namespace {

using test_support::prompts;
using test_support::waitFor;

const QString kTryAgain = QStringLiteral(" could not run: not enough memory. Close some programs, "
                                         "then try again");

class ZtMainWindowMemoryTest : public MainWindowFixture {
protected:
    void TearDown() override {
        vardek::fault::disarm();
        MainWindowFixture::TearDown();
    }

    QString message() const { return window_->statusBar()->currentMessage(); }

    // Until the image's analysis has ended, however it ended.
    bool analysisEnded() {
        return waitFor(
            [] {
                const SegmentationStuff* smeg = GmModel::instance()->imageSmeg();
                return smeg->session() && !smeg->hasPendingAnalysis();
            },
            60000);
    }
};

// On the thread that analyses, or in one of its workers: the engine rolls
// the analysis back either way.
TEST_F(ZtMainWindowMemoryTest, AnAnalysisThatRunsOutOfMemoryIsToldAndTheNextAnalysisWorks) {
    for (const char* site : {"refine regions", "texture job"}) {
        SCOPED_TRACE(site);
        vardek::fault::arm(site, vardek::fault::Kind::OutOfMemory);
        makeWindow(StandaloneMode, {QStringLiteral("cutout"), testData("chelsea.png")});
        ASSERT_TRUE(analysisEnded());
        waitIdle();
        EXPECT_EQ(message(), QStringLiteral("Finding Edges in Image...") + kTryAgain);
        EXPECT_TRUE(prompts().asked().isEmpty());
        EXPECT_FALSE(window_->engineThread()->isLibraryDead());
        EXPECT_FALSE(model()->imageSmeg()->hasSegmentation());

        window_->edgeFinder()->options()->applyValuesSlot();
        ASSERT_TRUE(analysed());
        waitIdle();
        EXPECT_TRUE(model()->imageSmeg()->hasSegmentation());
        EXPECT_TRUE(prompts().asked().isEmpty());
        closeWindow();
    }
}

TEST_F(ZtMainWindowMemoryTest, AStrokeThatRunsOutOfMemoryIsToldAndLeavesTheMarksAsTheyWere) {
    windowOnPhoto();
    const QPointF from(120, 200), to(300, 200);
    const uint32_t undos = model()->undoCount();
    vardek::fault::arm("select.filled", vardek::fault::Kind::OutOfMemory);
    paint(MaskBrushTool::KeepExact, from, to);
    EXPECT_EQ(message(), QStringLiteral("Brushing...") + kTryAgain);
    EXPECT_TRUE(prompts().asked().isEmpty());
    EXPECT_FALSE(window_->engineThread()->isLibraryDead());
    EXPECT_EQ(model()->statusArray()->statusesPresent() & VkStatusKeep, 0);
    EXPECT_EQ(model()->undoCount(), undos);

    paint(MaskBrushTool::KeepExact, from, to);
    EXPECT_NE(model()->statusArray()->statusesPresent() & VkStatusKeep, 0);
    EXPECT_EQ(model()->undoCount(), undos + 1);
    EXPECT_TRUE(prompts().asked().isEmpty());
}

} // namespace
