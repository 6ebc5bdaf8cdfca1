/*
 * Exercises the singleton GmModel: its resolution factor and the workspace image reduced by it,
 * brushings that register while they live, the pixel-count rule for choosing a factor, and the
 * colour found under an image point. OpenDocumentTest then opens documents against a
 * CommandRecorder, so engine commands are recorded in order and never run. It checks what opening,
 * editing, asking about resolution and closing submit and report. The model is one shared
 * instance, so each fixture's teardown puts the factor, hooks, undo counts and images back before
 * the next test.
 */
#include "model/gm_model.h"

#include "engine_bridge/vk_cmd_begin_session.h"
#include "engine_bridge/vk_cmd_end_session.h"
#include "engine_bridge/vk_cmd_init.h"
#include "engine_bridge/vk_cmd_new_status_image.h"
#include "files/named_image.h"
#include "files/zt_source_image.h"
#include "model/blending_options.h"
#include "model/blending_stuff.h"
#include "model/brushing.h"
#include "model/forced_edge.h"
#include "model/gm_brushing.h"
#include "model/gm_status_array.h"
#include "model/rect_region.h"
#include "model/tool_hooks.h"
#include "model/zt_polygon.h"
#include "model/zt_rectangle.h"
#include "command_recorder.h"
#include "model_fixture.h"
#include "support/test_environment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using GmModelTest = ModelFixture;

// A fresh fixture sees the same instance twice, no source, factor 1, a null workspace and an empty
// image rectangle.
TEST_F(GmModelTest, StartsWithoutImageAtFactorOne) {
    GmModel* const model = GmModel::instance();
    EXPECT_EQ(model, GmModel::instance());
    EXPECT_EQ(model->sourceImage(), nullptr);
    EXPECT_EQ(model->resolutionFactor(), 1);
    EXPECT_TRUE(model->workspaceImage().isNull());
    EXPECT_TRUE(model->imageRect().isEmptyValue());
}

// The rejected values leave the last accepted factor, 8, in place rather than resetting it.
TEST_F(GmModelTest, TakesOnlyFactorsOneTwoFourAndEight) {
    GmModel* const model = GmModel::instance();
    for (const int factor : {1, 2, 4, 8}) {
        EXPECT_TRUE(model->setResolutionFactor(factor));
        EXPECT_EQ(model->resolutionFactor(), factor);
    }
    for (const int factor : {0, -2, 3, 16}) {
        EXPECT_FALSE(model->setResolutionFactor(factor));
        EXPECT_EQ(model->resolutionFactor(), 8);
    }
}

// Workspace sides are the source's divided by the factor and rounded up: 30 / 4 = 7.5 gives 8
// rows. The image rectangle stays in source pixels at every factor, and a change to factor 2
// rebuilds the workspace at 20 x 15.
TEST_F(GmModelTest, WorkspaceImageIsTheSourceReducedByTheFactor) {
    useImage(40, 30, 4);
    GmModel* const model = GmModel::instance();
    EXPECT_EQ(model->workspaceImage().size(), QSize(10, 8));
    EXPECT_EQ(QRectF(model->imageRect()), QRectF(0, 0, 40, 30));
    model->setResolutionFactor(2);
    EXPECT_EQ(model->workspaceImage().size(), QSize(20, 15));
}

// Each GmBrushing joins the model's list when constructed, in order, and leaves it when destroyed.
// Its brushing takes the given colour and the workspace's size, which is 20 x 20 at factor 1.
TEST_F(GmModelTest, StrokesRegisterWhileTheyExist) {
    useImage(20, 20);
    GmModel* const model = GmModel::instance();
    auto first = std::make_unique<GmBrushing>(Qt::green);
    auto second = std::make_unique<GmBrushing>(Qt::red);
    EXPECT_EQ(model->brushings(), (QList<GmBrushing*>{first.get(), second.get()}));
    ASSERT_NE(first->brushing(), nullptr);
    EXPECT_EQ(first->brushing()->colour(), QColor(Qt::green));
    EXPECT_EQ(first->brushing()->size(), QSize(20, 20));

    first.reset();
    EXPECT_EQ(model->brushings(), (QList<GmBrushing*>{second.get()}));
    second.reset();
    EXPECT_TRUE(model->brushings().isEmpty());
}

// The cases fit the smallest factor f with pixels / f at most 4,000,000, capped at 8: 4,000,001 /
// 2 fits, 16,000,000 / 4 equals the limit, and 16,000,004 / 4 exceeds it and gives 8. The last
// count cut to 32 bits would be 65,536 and choose 1, so expecting 8 shows the whole count is used.
TEST_F(GmModelTest, ChoosesTheSmallestFactorThatBringsTheWorkspaceToFourMillionPixels) {
    GmModel* const model = GmModel::instance();
    const struct {
        quint64 pixels;
        int factor;
    } cases[] = {{4000000, 1},
                 {4000001, 2},
                 {16000000, 4},
                 {16000004, 8},
                 {40000000, 8},
                 // 4,295,032,832 pixels, which wrap to 65,536 in 32 bits.
                 {65536ull * 65537ull, 8}};
    for (const auto& c : cases) {
        // Each case starts from 4, which shows that resolutionChanged fires exactly once with
        // (old, new), even when the chosen factor is also 4.
        model->setResolutionFactor(4);
        QSignalSpy changed(model, &GmModel::resolutionChanged);
        model->chooseResolution(c.pixels);
        EXPECT_EQ(model->resolutionFactor(), c.factor) << c.pixels;
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.at(0).at(0).toInt(), 4);
        EXPECT_EQ(changed.at(0).at(1).toInt(), c.factor);
    }
}

TEST_F(GmModelTest, TheWorkingPixelColourIsTheWorkspacePixelUnderAnImagePoint) {
    // Every 2 x 2 block holds one colour, stepping with x / 2 and y / 2, so halving the image
    // keeps each block's colour in a single workspace pixel whatever the reduction does.
    QImage pixels(8, 6, QImage::Format_ARGB32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            pixels.setPixel(x, y, qRgb(x / 2 * 50, y / 2 * 60, 7));
    ZtSourceImage image{NamedImage(pixels, QUrl())};
    GmModel* const model = GmModel::instance();
    model->setSourceImage(&image);
    model->setResolutionFactor(2);
    const struct {
        double x, y;
        QColor colour;
    } cases[] = {{0, 0, QColor(0, 0, 7)},        {3.9, 5.9, QColor(50, 120, 7)},
                 {4.0, 2.0, QColor(100, 60, 7)}, {7.99, 0.5, QColor(150, 0, 7)},
                 {8.0, 0.0, QColor(Qt::black)},  {-0.5, 1.0, QColor(Qt::black)}};
    // Image points are divided by the factor and floored: (3.9, 5.9) becomes (1.95, 2.95), which
    // is pixel (1, 2), with 50 red and 120 green. Points at x = 8 or below 0 fall outside the 4 x
    // 3 workspace and give black, so -0.5 is not rounded onto column 0.
    for (const auto& c : cases)
        EXPECT_EQ(model->workingPixelColour(c.x, c.y), c.colour) << c.x << ", " << c.y;
    model->setSourceImage(nullptr);
    EXPECT_EQ(model->workingPixelColour(1, 1), QColor(Qt::black));
}

// A document opened on a fake engine thread: what it submits is kept unrun.
class OpenDocumentTest : public ModelFixture {
protected:
    // Teardown order matters: the status image is dropped and the image closed before the recorder
    // is cleared. Undo counts, factor and tool hooks are reset because the singleton model
    // outlives each test.
    ~OpenDocumentTest() override {
        GmModel* model = GmModel::instance();
        model->setStatusImage(nullptr);
        model->closeImage();
        recorder_.clear(); // the end-session command deletes the images
        model->setUndoCounts(0, 0);
        model->setResolutionFactor(1);
        toolHooks() = ToolHooks();
    }

    // Opens a flat-coloured image of the given size and returns whether setImages succeeded.
    // source_ is allocated here, and the fixture never deletes it once it is handed to setImages.
    bool open(int sessionState, int width = 40, int height = 30) {
        QImage pixels(width, height, QImage::Format_ARGB32);
        pixels.fill(qRgb(10, 20, 30));
        source_ = new ZtSourceImage(NamedImage(pixels, QUrl()));
        return GmModel::instance()->setImages(GmSession::SettingsForNewImage, sessionState, source_,
                                              nullptr);
    }

    CommandRecorder recorder_;
    ZtSourceImage* source_ = nullptr;
};

// Opening pushes the brush size and clean strength through the tool hooks: 300 / 10 = 30 and 300 /
// 50 = 6 on the 400 x 300 image. The working image is a separate object showing the same pixels,
// the three engine commands are recorded in this order, and tellImageChanged names the new source
// once.
TEST_F(OpenDocumentTest, OpeningAnImageStartsTheEngineAndASessionWithACopyForTheCutout) {
    std::vector<int> sizes;
    toolHooks().setBrushSize = [&](int size) { sizes.push_back(size); };
    toolHooks().setCleanStrength = [&](int size) { sizes.push_back(size); };
    QList<const ZtSourceImage*> images;
    QObject listener;
    QObject::connect(GmModel::instance(), &GmModel::tellImageChanged, &listener,
                     [&](const ZtSourceImage* image) { images << image; });
    ASSERT_TRUE(open(GmModel::OpenedFromImage, 400, 300));
    GmModel* model = GmModel::instance();
    EXPECT_EQ(model->sourceImage(), source_);
    ASSERT_NE(model->workingImage(), nullptr);
    EXPECT_NE(model->workingImage(), source_);
    EXPECT_EQ(model->workingImage()->displayImage(), source_->displayImage());
    EXPECT_EQ(
        recorder_.descriptions(),
        (QStringList{"Initializing...", "Creating New Status Image...", "Beginning Session..."}));
    EXPECT_TRUE(recorder_.thread().isOpen());
    EXPECT_EQ(images, (QList<const ZtSourceImage*>{source_}));
    EXPECT_EQ(sizes, (std::vector<int>{30, 6})) << "a tenth and a fiftieth of the shorter side";
}

// Both values truncate. At 1:8, 792 x 1000 gives a 99 x 125 workspace, so 99 / 10 = 9 and 99 / 50
// = 1. 793 rows round up to 100, which matches the 800-row case.
TEST_F(OpenDocumentTest, TheBrushSizeAndCleanStrengthAreFromTheWorkspacesShorterSide) {
    // A tenth and a fiftieth of the workspace's shorter side, which is the
    // image's divided by the factor and rounded up.
    const struct {
        int factor, width, height;
        int brushSize, cleanStrength;
    } cases[] = {{1, 400, 300, 30, 6},
                 {8, 1200, 800, 10, 2},
                 {8, 1200, 793, 10, 2},
                 {8, 792, 1000, 9, 1},
                 {2, 150, 120, 6, 1}};
    GmModel* model = GmModel::instance();
    // Each case closes the document and clears the recorder, so the next open starts with no
    // session.
    for (const auto& c : cases) {
        int brushSize = 0, cleanStrength = 0;
        toolHooks().setBrushSize = [&](int size) { brushSize = size; };
        toolHooks().setCleanStrength = [&](int strength) { cleanStrength = strength; };
        ASSERT_TRUE(model->setResolutionFactor(c.factor));
        QImage pixels(c.width, c.height, QImage::Format_ARGB32);
        pixels.fill(qRgb(10, 20, 30));
        source_ = new ZtSourceImage(NamedImage(pixels, QUrl()));
        // A project's document keeps the factor it brings.
        ASSERT_TRUE(model->setImages(GmSession::KeepSettings, GmModel::OpenedFromProject, source_,
                                     nullptr));
        ASSERT_EQ(model->resolutionFactor(), c.factor);
        EXPECT_EQ(brushSize, c.brushSize) << c.width << " x " << c.height << " at 1:" << c.factor;
        EXPECT_EQ(cleanStrength, c.cleanStrength)
            << c.width << " x " << c.height << " at 1:" << c.factor;
        model->closeImage();
        recorder_.clear();
    }
}

// Each change must move the engine thread's change count by exactly its expected amount. Reading
// the count a second time checks that the read itself does not count the change again.
TEST_F(OpenDocumentTest, ChangesThatAlterTheCutOutWithoutACommandCountAsChanges) {
    ASSERT_TRUE(open(GmModel::OpenedFromImage));
    GmModel* model = GmModel::instance();
    auto* patch = new RectRegion(QPointF(2, 2));
    patch->rectangle()->dragCorner(QPointF(12, 10));
    auto* other = new RectRegion(QPointF(20, 2));
    other->rectangle()->dragCorner(QPointF(30, 10));
    auto* edge = new ForcedEdge(QPointF(5, 20), 3);
    edge->polygon()->addPoint(QPointF(30, 20));
    BlendingOptions& image = model->imageBlendage()->options();
    BlendingOptions& own = patch->blendage().options();
    const struct {
        const char* name;
        std::function<void()> change;
        int counted;
    } cases[] = {
        {"the image's Edge Blending width", [&] { image.autoBlueWidthF_ = 1.5f; }, 1},
        {"the image's blend ratio", [&] { image.blendRatioF_ = 0.6f; }, 1},
        {"a patch's feather", [&] { own.feather_ = 9; }, 1},
        {"a patch's Complex Edge Blending", [&] { own.isMembrane_ = true; }, 1},
        {"a patch's edge smoothness", [&] { own.membrane1F_ = 0.25f; }, 1},
        {"a patch's override colour", [&] { own.fgOverride().setColor(Qt::red); }, 1},
        {"a forced edge reshaped", [&] { edge->polygon()->setLastPoint(QPointF(30, 28)); }, 1},
        {"a forced edge's feather width", [&] { edge->setFeatherWidth(9); }, 1},
        {"a value set and set back",
         [&] {
             // Writing 7 and then 5 is expected to count nothing, so a value brought back before
             // the count is read makes no change.
             image.feather_ = 7;
             image.feather_ = 5;
         },
         0},
        {"another patch made active", [&] { model->setActiveRegion(other, 1); }, 0},
        {"an edge being drawn",
         [&] {
             // An edge still marked as being drawn, and deleted before it is finished, leaves the
             // count alone.
             auto* drawn = new ForcedEdge(QPointF(40, 5), 3);
             drawn->setBeingDrawn(true);
             drawn->polygon()->addPoint(QPointF(40, 25));
             model->deleteForcedEdge(drawn);
         },
         0},
    };
    for (const auto& c : cases) {
        const int before = recorder_.thread().changeCount();
        c.change();
        EXPECT_EQ(recorder_.thread().changeCount(), before + c.counted) << c.name;
        EXPECT_EQ(recorder_.thread().changeCount(), before + c.counted) << c.name << ", read again";
    }
}

// Opening fails before any command is recorded when either the source or the working image is
// invalid. The model is then left with neither image.
TEST_F(OpenDocumentTest, AnInvalidImageOpensNothing) {
    ZtSourceImage invalid{QString()};
    EXPECT_FALSE(GmModel::instance()->setImages(1, 1, &invalid, nullptr));
    EXPECT_EQ(GmModel::instance()->sourceImage(), nullptr);
    EXPECT_EQ(GmModel::instance()->workingImage(), nullptr);
    EXPECT_TRUE(recorder_.commands().empty());

    QImage pixels(8, 8, QImage::Format_ARGB32);
    pixels.fill(Qt::red);
    ZtSourceImage valid{NamedImage(pixels, QUrl())};
    EXPECT_FALSE(GmModel::instance()->setImages(1, 1, &valid, &invalid))
        << "an invalid working image fails too";
    EXPECT_EQ(GmModel::instance()->sourceImage(), nullptr);
    EXPECT_EQ(GmModel::instance()->workingImage(), nullptr);
}

// From an image, only zero undos, zero redos and no forced edge read as unmodified. From a
// project, one undo is the starting point, so exactly one undo reads as unmodified, while two
// undos or any redo does not. State 3 never reads as unmodified here, and after closing every case
// reads as unmodified.
TEST_F(OpenDocumentTest, IsUnmodifiedByStateUndoAndRedoCountsAndTargets) {
    const struct {
        int state;
        uint32_t undos, redos;
        bool target;
        bool unmodified;
    } cases[] = {
        {GmModel::OpenedFromImage, 0, 0, false, true},
        {GmModel::OpenedFromImage, 1, 0, false, false},
        {GmModel::OpenedFromImage, 0, 1, false, false},
        {GmModel::OpenedFromImage, 0, 0, true, false},
        {GmModel::OpenedFromProject, 1, 0, false, true},
        {GmModel::OpenedFromProject, 2, 0, false, false},
        {GmModel::OpenedFromProject, 1, 1, false, false},
        {GmModel::OpenedFromProject, 0, 0, true, false},
        {3, 0, 0, false, false},
    };
    GmModel* model = GmModel::instance();
    for (const auto& c : cases) {
        ASSERT_TRUE(open(c.state));
        model->setUndoCounts(c.undos, c.redos);
        // A live forced edge counts as a modification on its own; it is deleted before the image
        // is closed.
        ForcedEdge* edge = c.target ? new ForcedEdge(QPointF(1, 1), 3) : nullptr;
        EXPECT_EQ(model->isUnmodified(), c.unmodified)
            << "state " << c.state << ", " << c.undos << " undo, " << c.redos << " redo"
            << (c.target ? ", a forced edge" : "");
        delete edge;
        model->closeImage();
        EXPECT_TRUE(model->isUnmodified()) << "no document";
    }
}

TEST_F(OpenDocumentTest, AnsweringNoToTheResolutionQuestionKeepsEverything) {
    // One kept pixel gives the status image work that a change of factor would lose, so the model
    // asks before changing.
    ASSERT_TRUE(open(GmModel::OpenedFromImage));
    GmModel* model = GmModel::instance();
    std::vector<uchar> bytes(40 * 30, VkStatusUnassigned);
    bytes[7] = VkStatusKeep;
    VkImage status{40, 30, 40, VkKindStatus, bytes.data()};
    model->setStatusImage(&status);
    recorder_.clear();
    QSignalSpy changed(model, &GmModel::resolutionChanged);
    test_support::prompts().answer(PromptService::No);

    model->setResolution(4);
    ASSERT_EQ(test_support::prompts().asked().size(), 1);
    EXPECT_EQ(test_support::prompts().asked().first().title, "Confirm change of resolution");
    // Answering No keeps factor 1 and still emits resolutionChanged once, with (1, 1), so
    // listeners can show the kept factor again. No commands go to the engine.
    EXPECT_EQ(model->resolutionFactor(), 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
    EXPECT_EQ(changed.at(0).at(1).toInt(), 1);
    EXPECT_TRUE(recorder_.commands().empty()) << "the session stays";
}

TEST_F(OpenDocumentTest, AYesReopensTheSessionAtTheNewFactorAndScalesTheBrush) {
    ASSERT_TRUE(open(GmModel::OpenedFromImage));
    GmModel* model = GmModel::instance();
    std::vector<uchar> bytes(40 * 30, VkStatusDelete);
    VkImage status{40, 30, 40, VkKindStatus, bytes.data()};
    model->setStatusImage(&status);
    recorder_.clear();
    int brushSize = 0;
    // Fixing the brush hook at 25 lets the scaled size be checked: 25 x 1 / 2 is 12.5, truncated
    // to 12.
    Brushing::setBrushSizeHook([] { return 25; });
    toolHooks().setBrushSize = [&](int size) { brushSize = size; };
    test_support::prompts().answer(PromptService::Yes);

    model->setResolution(2);
    EXPECT_EQ(model->resolutionFactor(), 2);
    EXPECT_EQ(brushSize, 12) << "25 x 1 / 2, truncated";
    // A Yes drops the status image, makes a new one and begins a new session, in that order. It
    // also releases the old engine image at once.
    EXPECT_EQ(recorder_.descriptions(),
              (QStringList{"Deleting Status Image...", "Creating New Status Image...",
                           "Beginning Session..."}));
    EXPECT_EQ(model->statusArray()->engineImage(), nullptr) << "let go at once";
    EXPECT_EQ(model->sourceImage()->workspaceFactor(), 2);
}

TEST_F(OpenDocumentTest, ClosingTheImageHandsTheImagesToTheEndOfTheSession) {
    ASSERT_TRUE(open(GmModel::OpenedFromImage));
    GmModel* model = GmModel::instance();
    // A region is added so that closing has one to clear.
    new RectRegion(QPointF(2, 2));
    QList<const ZtSourceImage*> images;
    QObject listener;
    QObject::connect(model, &GmModel::tellImageChanged, &listener,
                     [&](const ZtSourceImage* image) { images << image; });
    recorder_.clear();

    // Closing clears the source, working image and regions, sets NoDocument and announces a null
    // image. It also queues an end-session command in its sessions form.
    EXPECT_TRUE(model->closeImage());
    EXPECT_EQ(model->sourceImage(), nullptr);
    EXPECT_EQ(model->workingImage(), nullptr);
    EXPECT_TRUE(model->regions().isEmpty());
    EXPECT_EQ(model->sessionState(), GmModel::NoDocument);
    EXPECT_EQ(images, (QList<const ZtSourceImage*>{nullptr}));
    const QList<VkCmdEndSession*> ends = recorder_.commandsOf<VkCmdEndSession>();
    ASSERT_FALSE(ends.isEmpty());
    EXPECT_EQ(ends.last()->form(), VkCmdEndSession::SessionsForm);
    // The engine's start has not run yet: its finish is queued behind it all the same.
    EXPECT_EQ(recorder_.descriptions().last(), "Finishing...");
}

} // namespace
