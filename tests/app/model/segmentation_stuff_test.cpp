#include "model/segmentation_stuff.h"

#include "document/document_fixture.h"
#include "engine_bridge/vardek_thread.h"
#include "engine_bridge/vk_cmd_analyse_image.h"
#include "model/gm_model.h"
#include "model/rect_region.h"
#include "model_fixture.h"
#include "support/test_environment.h"

#include <QSignalSpy>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>

#include "api/engine.h"
#include "core/fault_injection.h"
#include "vardek.h"

namespace {

// Holds the engine thread's worker until released, so that what is
// submitted after it stays queued.
class BlockingCommand : public VardekCommand {
public:
    explicit BlockingCommand(std::atomic<bool>& release)
        : VardekCommand(nullptr), release_(release) {}
    void execute() override {
        while (!release_.load())
            QThread::msleep(1);
    }

private:
    std::atomic<bool>& release_;
};

// Counts how often the edge-finding panel is asked to update its buttons.
class Requester : public QObject {
    Q_OBJECT
public:
    int calls = 0;
public slots:
    void setEnablednessOfButtons() { ++calls; }
};

class SegmentationStuffTest : public ModelFixture {
protected:
    ~SegmentationStuffTest() override {
        GmModel* model = GmModel::instance();
        while (!model->allArrowTargets().isEmpty())
            delete model->allArrowTargets().first();
        model->imageSmeg()->edos().setAllToDefault();
        model->imageSmeg()->edos().applyAll();
        model->imageSmeg()->edos().storeAll();
    }
};

TEST_F(SegmentationStuffTest, ANewPatchStartsFromTheImagesAppliedValues) {
    useImage(32, 32);
    EDOs& image = GmModel::instance()->imageSmeg()->edos();
    image.sensitivity_.setCurrent(80);
    image.applyAll();
    image.sensitivity_.setCurrent(20); // edited in the panel, not applied
    image.width_.setCurrent(7);

    RectRegion patch(QPointF(2, 2));
    const EDOs& own = patch.smeg().edos();
    EXPECT_EQ(own.sensitivity_.current(), 80);
    EXPECT_EQ(own.sensitivity_.applied(), 80);
    EXPECT_EQ(own.width_.current(), EDOs::DefaultWidth);
    EXPECT_FALSE(own.anyEdited());
    EXPECT_EQ(patch.smeg().owner(), &patch);
    EXPECT_FALSE(patch.smeg().isChecked());
}

TEST_F(SegmentationStuffTest, TheMapKeepsTheCheckAndTheValuesButNoSessions) {
    SegmentationStuff record(nullptr);
    record.edos().contrast_.setCurrent(2);
    record.setChecked(true);
    const QVariantMap map = record.toVariant().toMap();
    EXPECT_EQ(map.keys(), (QStringList{"edos_", "isChecked_"}));
    SegmentationStuff read(map, nullptr);
    EXPECT_TRUE(read.isChecked());
    EXPECT_EQ(read.edos().contrast_.current(), 2);
    EXPECT_EQ(read.session(), nullptr);

    QVariantMap damaged = map;
    damaged.insert("isChecked_", "perhaps");
    EXPECT_FALSE(SegmentationStuff(damaged, nullptr).isChecked());
}

TEST_F(SegmentationStuffTest, AnalysingAgainCancelsThePendingAnalysis) {
    VardekThread thread;
    std::atomic<bool> release{false};
    thread.submit(new BlockingCommand(release));
    SegmentationStuff* image = GmModel::instance()->imageSmeg();
    image->edos().sensitivity_.setCurrent(66);
    QSignalSpy begun(GmModel::instance(), &GmModel::imageAnalysisHasBegun);
    QSignalSpy smeg(GmModel::instance(), &GmModel::smegChanged);
    qRegisterMetaType<VardekCommand*>();
    QSignalSpy discarded(&thread, &VardekThread::commandDiscarded);
    Requester panel;

    image->analyse(&panel);
    VkCmdAnalyseImage* first = image->pendingAnalysis();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(image->edos().sensitivity_.applied(), 66) << "applied before the command is built";
    EXPECT_FLOAT_EQ(first->options().tolerance, 65 * 0.0101010101f);
    EXPECT_EQ(panel.calls, 1);

    image->analyse();
    ASSERT_EQ(discarded.count(), 1);
    EXPECT_EQ(discarded.at(0).at(0).value<VardekCommand*>(), first);
    EXPECT_NE(image->pendingAnalysis(), first);
    EXPECT_TRUE(image->hasPendingAnalysis());
    EXPECT_EQ(begun.count(), 2);
    EXPECT_EQ(smeg.count(), 2);
    EXPECT_TRUE(test_support::waitFor([&] { return panel.calls == 2; }))
        << "the panel hears when its command is gone";

    release = true;
    EXPECT_TRUE(
        test_support::waitFor([&] { return !thread.isBusy() && !image->hasPendingAnalysis(); }));
    // Without a session nothing ran: the applied values went back to the saved ones.
    EXPECT_EQ(image->edos().sensitivity_.applied(), EDOs::DefaultSensitivity);
}

// A second Apply while the first still waits in the queue: the first is
// dropped, and the values analysed are the second's, not those from before
// either Apply.
TEST_F(SegmentationStuffTest, ASecondApplyWhileTheFirstWaitsAnalysesTheSecondsValues) {
    VardekThread thread;
    std::atomic<bool> release{false};
    thread.submit(new BlockingCommand(release));
    SegmentationStuff* image = GmModel::instance()->imageSmeg();
    EDOs& edos = image->edos();
    edos.sensitivity_.setCurrent(66);
    edos.storeAll(); // as the panel's Apply does
    image->analyse();
    edos.sensitivity_.setCurrent(40);
    edos.storeAll();
    image->analyse();

    VkCmdAnalyseImage* second = image->pendingAnalysis();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(edos.sensitivity_.applied(), 40);
    EXPECT_FLOAT_EQ(second->options().tolerance, 39 * 0.0101010101f);
    release = true;
    EXPECT_TRUE(
        test_support::waitFor([&] { return !thread.isBusy() && !image->hasPendingAnalysis(); }));
}

// How the latest analysis ends without completing.
enum class Ending {
    DroppedFromTheQueue, // the user cancels while it waits
    CancelledWhileItRuns,
    Fails,
    RunsOutOfMemory, // which the program takes for a dead library
};

struct EndingCase {
    const char* name;
    bool patch;
    // A first Apply still waits when the second comes and replaces it.
    bool replacesAWaitingApply;
    Ending ending;
};

void PrintTo(const EndingCase& c, std::ostream* out) {
    *out << c.name;
}

// Edge finding on a real document: each Apply is analysed by the engine,
// which may be held behind a blocking command, cancelled or made to fail.
class LatestAnalysisEndsTest : public DocumentFixture,
                               public ::testing::WithParamInterface<EndingCase> {
protected:
    ~LatestAnalysisEndsTest() override {
        vardek::fault::disarm();
        // After a failed analysis the engine refuses to end its sessions and
        // the library is declared dead: the document closes without them,
        // and the engine is let go here.
        model()->closeImage();
        waitIdle();
        if (VkEngine* engine = model()->engine()) {
            EXPECT_TRUE(thread().isLibraryDead());
            // A failed engine refuses VkFinish and keeps everything: released
            // here the way VkFinish would have.
            if (VkFinish(engine) == VkEngineFailed) delete engine;
            model()->setEngine(nullptr);
        }
        EDOs& edos = model()->imageSmeg()->edos();
        edos.setAllToDefault();
        edos.applyAll();
        edos.storeAll();
    }

    // The image's record, or that of a patch analysed on its own.
    SegmentationStuff* record(bool patch) {
        if (!patch) return model()->imageSmeg();
        return &analysedOwnPatch(QPointF(8, 8), QPointF(70, 50))->smeg();
    }

    // What the edge-finding panel's Apply does with a new sensitivity.
    static void apply(SegmentationStuff* record, int sensitivity) {
        record->edos().sensitivity_.setCurrent(sensitivity);
        record->edos().storeAll();
        record->analyse();
    }

    // An Apply whose analysis completes.
    void applyAndAnalyse(SegmentationStuff* record, int sensitivity) {
        apply(record, sensitivity);
        waitIdle();
        ASSERT_TRUE(record->hasSegmentation());
        ASSERT_EQ(record->edos().sensitivity_.applied(), sensitivity);
    }
};

// Values 30 analysed; then (values 66 applied and replaced while waiting)
// values 40 applied, whose analysis does not complete. The applied and
// saved values, which the project keeps and new patches copy, go back to
// those of the segmentation, 30, never to the 66 no analysis ever used; the
// user's 40 stay in the panel to be applied again.
TEST_P(LatestAnalysisEndsTest, TheAppliedValuesGoBackToThoseOfTheLastCompletedAnalysis) {
    const EndingCase& c = GetParam();
    openImage(twoHalves());
    SegmentationStuff* smeg = record(c.patch);
    ASSERT_NO_FATAL_FAILURE(applyAndAnalyse(smeg, 30));

    std::atomic<bool> release{false};
    thread().submit(new BlockingCommand(release));
    if (c.replacesAWaitingApply) apply(smeg, 66);
    apply(smeg, 40);
    switch (c.ending) {
    case Ending::DroppedFromTheQueue:
        thread().cancelCommandsSlot();
        break;
    case Ending::CancelledWhileItRuns:
        vardek::fault::arm("refine regions", vardek::fault::Kind::Cancel);
        break;
    case Ending::Fails:
        vardek::fault::arm("refine regions", vardek::fault::Kind::Unexpected);
        break;
    case Ending::RunsOutOfMemory:
        vardek::fault::arm("refine regions", vardek::fault::Kind::OutOfMemory);
        break;
    }
    release = true;
    waitIdle();
    vardek::fault::disarm();

    const EDOs& edos = smeg->edos();
    EXPECT_EQ(edos.sensitivity_.applied(), 30);
    EXPECT_EQ(edos.sensitivity_.saved(), 30);
    EXPECT_EQ(edos.sensitivity_.current(), 40);
    // A dropped analysis leaves the segmentation of 30 as it was; one that
    // ran took it away.
    EXPECT_EQ(smeg->hasSegmentation(), c.ending == Ending::DroppedFromTheQueue);
    if (!c.patch) {
        RectRegion patch(QPointF(2, 2));
        EXPECT_EQ(patch.smeg().edos().sensitivity_.applied(), 30);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, LatestAnalysisEndsTest,
    ::testing::Values(EndingCase{"OneApplyCancelled", false, false, Ending::CancelledWhileItRuns},
                      EndingCase{"OneApplyToAPatchFails", true, false, Ending::Fails},
                      EndingCase{"SecondDropped", false, true, Ending::DroppedFromTheQueue},
                      EndingCase{"SecondCancelled", false, true, Ending::CancelledWhileItRuns},
                      EndingCase{"SecondFails", false, true, Ending::Fails},
                      EndingCase{"SecondRunsOutOfMemory", false, true, Ending::RunsOutOfMemory},
                      EndingCase{"PatchSecondDropped", true, true, Ending::DroppedFromTheQueue},
                      EndingCase{"PatchSecondCancelled", true, true, Ending::CancelledWhileItRuns},
                      EndingCase{"PatchSecondFails", true, true, Ending::Fails}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

} // namespace

#include "segmentation_stuff_test.moc"
