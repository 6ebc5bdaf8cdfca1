// Closing the window: the question and the result code it records, the wait
// for the engine thread, "Save and Apply" with its final cut-out (from a
// control file, in process, to the output PNG), Save with the cut-out of the
// current marks (the photograph without keep or delete marks, no forced edge
// still being drawn), Revert Mask while a cut-out is on its way or right
// before a Save, what the window says when the image's analysis was
// cancelled, and images handed over while a host's image is open.
#include "main_window_fixture.h"

#include "engine_bridge/fake_command.h"
#include "engine_bridge/vardek_thread.h"
#include "engine_bridge/vk_cmd_generate_mask.h"
#include "files/file_handler.h"
#include "files/named_image.h"
#include "files/zt_source_image.h"
#include "model/gm_model.h"
#include "model/gm_status_array.h"
#include "model/rect_region.h"
#include "model/zt_rectangle.h"
#include "model/segmentation_stuff.h"
#include "panels/browser.h"
#include "panels/tip_window.h"
#include "shell/gas_pipe.h"
#include "shell/program_run.h"
#include "support/test_environment.h"
#include "support/thread_faults.h"
#include "tools/forced_edge_tool.h"
#include "tools/gm_tool.h"
#include "workspace/image_view.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QVector>

#include <gtest/gtest.h>

#include <functional>

#include "core/fault_injection.h"
#include "vardek.h"

namespace {

using test_support::prompts;
using test_support::waitFor;

// Where the strokes go on the photograph (451 x 300): keep across the cat,
// delete across the top right corner.
const QPointF kKeepFrom(120, 200), kKeepTo(300, 200);
const QPointF kDeleteFrom(330, 30), kDeleteTo(440, 30);

class ZtMainWindowCloseTest : public MainWindowFixture {
protected:
    void TearDown() override {
        gate_.open();
        vardek::fault::disarm();
        MainWindowFixture::TearDown();
    }

    // A window of `mode` on the photograph (the host's two images, or the
    // standalone file), analysed, the engine idle.
    void windowOn(int mode) {
        if (mode == StandaloneMode) {
            windowOnPhoto();
            return;
        }
        app_ = std::make_unique<TestApp>(mode);
        app_->takeHostImages();
        window_ = new ZtMainWindow;
        ASSERT_TRUE(analysed());
        waitIdle();
    }

    // A control file's run in `dir_`: the photograph in, `output` out.
    void controlFileWindow(const QString& output = QStringLiteral("out.png")) {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QFile::copy(testData("chelsea.png"), dir_.filePath("in.png")));
        QFile job(dir_.filePath("job.oztx"));
        ASSERT_TRUE(job.open(QIODevice::WriteOnly));
        job.write(QStringLiteral("<job><image id='imageIn' src='in.png'/>"
                                 "<image id='imageOut' src='%1'/></job>")
                      .arg(output)
                      .toUtf8());
        job.close();
        setCurrentControlFile(new GasPipe(job.fileName()));
        ASSERT_TRUE(currentControlFile()->load());
        app_ = std::make_unique<TestApp>(ControlFileMode);
        ASSERT_TRUE(app_->takeControlFileImages());
        window_ = new ZtMainWindow;
        ASSERT_TRUE(analysed());
        waitIdle();
    }

    void paintKeepAndDelete() {
        paint(MaskBrushTool::KeepExact, kKeepFrom, kKeepTo);
        paint(MaskBrushTool::DeleteExact, kDeleteFrom, kDeleteTo);
    }

    // Holds the engine thread until the gate opens: a long command no cancel reaches.
    void holdEngine() {
        FakeBehaviour slow;
        slow.cancellable = false;
        slow.countsAsChange = false;
        slow.execute = waitAt(gate_);
        window_->engineThread()->submit(new FakeCommand(journal_, QStringLiteral("slow"), slow));
    }

    bool closed() {
        return waitFor([this] { return window_.isNull(); }, 60000);
    }

    // What was saved is the work: the window closes without a question
    // beyond the `asked` ones so far, with nothing to apply.
    void expectClosesUnasked(int asked) {
        window_->close();
        EXPECT_TRUE(closed());
        EXPECT_EQ(prompts().asked().size(), asked);
        EXPECT_EQ(app_->resultCode(), ResultNothingToApply);
    }

    // Until the window no longer waits for a cut-out (or is gone).
    bool cutoutAwaited() {
        return waitFor([this] { return window_.isNull() || !window_->isAwaitingCutout(); }, 30000);
    }

    // The run as the program runs it: `apply` ends with the window closing,
    // then an applied result goes to the output. The exit code.
    int runToTheEnd(const std::function<void()>& apply) {
        ProgramSteps steps;
        steps.init = [] {};
        steps.run = [&] {
            apply();
            EXPECT_TRUE(closed());
            return 0;
        };
        steps.resultCode = [this] { return app_->resultCode(); };
        steps.deliverResult = [this] { return app_->deliverResult(); };
        return runProgram(ControlFileMode, steps);
    }

    int queuedCutouts() const {
        int count = 0;
        VardekThread* thread = window_->engineThread();
        for (VardekCommand* command : thread->queuedCommands())
            if (qobject_cast<VkCmdGenerateMask*>(command)) ++count;
        if (qobject_cast<VkCmdGenerateMask*>(thread->currentCommand())) ++count;
        return count;
    }

    // Takes the strokes of paintKeepAndDelete() out again with the exact eraser.
    void eraseKeepAndDelete() {
        paint(MaskBrushTool::EraseExact, kKeepFrom, kKeepTo);
        paint(MaskBrushTool::EraseExact, kDeleteFrom, kDeleteTo);
    }

    // A window of `mode` on the photograph whose first analysis was
    // cancelled, as Ctrl+X does while "Finding Edges" shows (the engine
    // answers the cancel inside the analysis): the image is left unanalysed.
    void windowWithTheAnalysisCancelled(int mode) {
        vardek::fault::arm("refine regions", vardek::fault::Kind::Cancel);
        if (mode == StandaloneMode) {
            makeWindow(StandaloneMode, {QStringLiteral("cutout"), testData("chelsea.png")});
        } else {
            app_ = std::make_unique<TestApp>(mode);
            app_->takeHostImages();
            window_ = new ZtMainWindow;
        }
        // The analysis of the whole photograph: slow under a sanitizer on a
        // loaded machine, as the other waits for engine work here allow.
        ASSERT_TRUE(waitFor(
            [] {
                const SegmentationStuff* smeg = GmModel::instance()->imageSmeg();
                return smeg->session() && !smeg->hasPendingAnalysis();
            },
            60000));
        waitIdle();
        vardek::fault::disarm();
        ASSERT_FALSE(model()->imageSmeg()->hasSegmentation());
    }

    static QImage photograph() {
        return QImage(testData("chelsea.png")).convertToFormat(QImage::Format_ARGB32);
    }

    static int alphaAt(const QImage& image, QPointF point) {
        return qAlpha(image.pixel(point.toPoint()));
    }
    // The alpha along a stroke's middle line, away from its ends.
    static QVector<int> alphasAlong(const QImage& image, QPointF from, QPointF to) {
        QVector<int> alphas;
        for (int i = 1; i < 8; ++i)
            alphas << alphaAt(image, from + (to - from) * i / 8.0);
        return alphas;
    }

    QTemporaryDir dir_;
    Journal journal_;
    Gate gate_;
};

TEST_F(ZtMainWindowCloseTest, TheCloseWaitsForTheEngineAndThenClosesByItself) {
    windowOn(HostBridgeMode);
    paint(MaskBrushTool::KeepExact, kKeepFrom, kKeepTo);
    holdEngine();

    // Cancel: the window and its engine thread stay as they were.
    prompts().answer(PromptService::Cancel);
    EXPECT_FALSE(window_->close());
    ASSERT_FALSE(window_.isNull());
    EXPECT_TRUE(window_->isEnabled());
    EXPECT_FALSE(window_->isClosing());
    EXPECT_TRUE(window_->engineThread()->isOpen());
    EXPECT_EQ(app_->resultCode(), ResultUndecided);
    ASSERT_EQ(prompts().asked().size(), 1);
    EXPECT_EQ(prompts().asked().first().title, QStringLiteral("Unsaved changes"));

    // Discard: the document goes, and the window waits for the engine.
    prompts().answer(PromptService::Discard);
    EXPECT_FALSE(window_->close());
    ASSERT_FALSE(window_.isNull());
    EXPECT_TRUE(window_->isClosing());
    EXPECT_FALSE(window_->isEnabled());
    EXPECT_EQ(window_->statusBar()->currentMessage(), QStringLiteral("Exiting Zeltran 3 ..."));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_FALSE(window_->engineThread()->isOpen());
    EXPECT_EQ(model()->sessionState(), GmModel::NoDocument);
    EXPECT_EQ(app_->resultCode(), ResultDiscarded);
    EXPECT_EQ(QSettings().value(QStringLiteral("PersistVersion")).toInt(), 2);

    // Asked again while the engine works: only noted, nothing asked.
    EXPECT_FALSE(window_->close());
    EXPECT_TRUE(test_support::logLines().last().endsWith(QStringLiteral("Closed several times")));
    EXPECT_EQ(prompts().asked().size(), 2);

    gate_.open();
    ASSERT_TRUE(closed());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(app_->resultCode(), ResultDiscarded);
}

TEST_F(ZtMainWindowCloseTest, TheAnswerWhenTheWindowClosesIsTheRunsResultCode) {
    struct Case {
        const char* name;
        int mode;
        bool stroke;
        PromptService::Button answer; // NoButton: nothing is asked
        bool closes;
        int result;
    };
    const Case cases[] = {
        {"host, nothing changed", HostBridgeMode, false, PromptService::NoButton, true,
         ResultNothingToApply},
        {"host, a stroke, discard", HostBridgeMode, true, PromptService::Discard, true,
         ResultDiscarded},
        {"host, a stroke, cancel", HostBridgeMode, true, PromptService::Cancel, false,
         ResultUndecided},
        {"control file, a stroke, discard", ControlFileMode, true, PromptService::Discard, true,
         ResultDiscarded},
        {"standalone, nothing changed", StandaloneMode, false, PromptService::NoButton, true,
         ResultNothingToApply},
        {"standalone, a stroke, discard", StandaloneMode, true, PromptService::Discard, true,
         ResultDiscarded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts().reset();
        windowOn(c.mode);
        if (c.stroke) paint(MaskBrushTool::KeepExact, kKeepFrom, kKeepTo);
        if (c.answer != PromptService::NoButton) prompts().answer(c.answer);
        window_->close();
        EXPECT_EQ(prompts().asked().size(), c.answer == PromptService::NoButton ? 0 : 1);
        if (c.closes) {
            EXPECT_TRUE(closed());
        } else {
            EXPECT_FALSE(window_.isNull());
        }
        EXPECT_EQ(app_->resultCode(), c.result);
        closeWindow();
    }

    // Standalone, the cut-out saved after the last stroke: nothing to ask.
    prompts().reset();
    windowOn(StandaloneMode);
    paint(MaskBrushTool::KeepExact, kKeepFrom, kKeepTo);
    ASSERT_TRUE(dir_.isValid());
    prompts().answerFileName(dir_.filePath("cat.png"), QStringLiteral("(*.png)"));
    window_->fileSaveAsSlot();
    ASSERT_TRUE(cutoutAwaited());
    ASSERT_TRUE(QFile::exists(dir_.filePath("cat.png")));
    expectClosesUnasked(1); // the file name only
}

TEST_F(ZtMainWindowCloseTest, AProjectSavedAfterTheLastChangeLetsTheWindowCloseUnasked) {
    struct Case {
        const char* name;
        bool strokeAfterSaving;
        int asked; // the project's file name, then the question
        int result;
    };
    const Case cases[] = {
        {"saved after the last stroke", false, 1, ResultNothingToApply},
        {"a stroke after saving", true, 2, ResultDiscarded},
    };
    ASSERT_TRUE(dir_.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts().reset();
        windowOn(StandaloneMode);
        paint(MaskBrushTool::KeepExact, kKeepFrom, kKeepTo);
        const QString project = dir_.filePath(QStringLiteral("%1.oztp").arg(c.asked));
        prompts().answerFileName(project);
        window_->fileHandler()->projectSaveAsSlot();
        ASSERT_TRUE(QFile::exists(project));
        if (c.strokeAfterSaving) {
            paint(MaskBrushTool::DeleteExact, kDeleteFrom, kDeleteTo);
            prompts().answer(PromptService::Discard);
        }
        window_->close();
        EXPECT_TRUE(closed());
        EXPECT_EQ(prompts().asked().size(), c.asked);
        EXPECT_EQ(app_->resultCode(), c.result);
        closeWindow();
    }
}

TEST_F(ZtMainWindowCloseTest, SaveAndApplyWritesTheCutOutOfTheMarksToTheControlFilesOutput) {
    controlFileWindow();
    paintKeepAndDelete();
    const int exitCode = runToTheEnd([this] { window_->saveAndApplySlot(); });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(app_->resultCode(), ResultApply);
    EXPECT_TRUE(prompts().asked().isEmpty());
    const QImage output(dir_.filePath("out.png"));
    ASSERT_FALSE(output.isNull());
    EXPECT_TRUE(output.hasAlphaChannel());
    EXPECT_EQ(alphasAlong(output, kKeepFrom, kKeepTo), QVector<int>(7, 255));
    EXPECT_EQ(alphasAlong(output, kDeleteFrom, kDeleteTo), QVector<int>(7, 0));
}

// Running out of memory is no library fault: the engine undid what it had
// begun, so the window stays with the work, says why, and the next apply,
// once memory is to be had, writes the cut-out.
TEST_F(ZtMainWindowCloseTest, AFinalCutOutThatRunsOutOfMemoryWritesNothingUntilItCan) {
    controlFileWindow();
    paintKeepAndDelete();
    vardek::fault::arm("generateMask.pass", vardek::fault::Kind::OutOfMemory);
    prompts().answer(PromptService::Ok); // nothing was applied
    window_->saveAndApplySlot();
    EXPECT_TRUE(window_->isAwaitingCutout());
    EXPECT_FALSE(window_->isEnabled());
    EXPECT_FALSE(window_->askBeforeDiscard());
    // Meanwhile nothing replaces the document (a file the desktop opens, say).
    EXPECT_FALSE(window_->confirmDiscardChanges(QStringLiteral("Unsaved changes")));
    ASSERT_TRUE(waitFor([this] { return !window_->isAwaitingCutout(); }, 30000));
    // Nothing closes it afterwards either.
    EXPECT_FALSE(waitFor([this] { return window_.isNull(); }, 300));
    ASSERT_FALSE(window_.isNull());
    EXPECT_TRUE(window_->isEnabled());
    EXPECT_TRUE(window_->askBeforeDiscard());
    ASSERT_EQ(prompts().asked().size(), 1);
    EXPECT_EQ(prompts().asked().at(0).title, QStringLiteral("Save and Apply"));
    EXPECT_TRUE(prompts().asked().at(0).text.contains(
        QStringLiteral("nothing was applied: there was not enough memory")))
        << prompts().asked().at(0).text.toStdString();
    EXPECT_EQ(window_->statusBar()->currentMessage(),
              QStringLiteral("Nothing was applied: not enough memory"));
    EXPECT_FALSE(window_->engineThread()->isLibraryDead());
    EXPECT_FALSE(QFile::exists(dir_.filePath("out.png")));
    EXPECT_NE(app_->resultCode(), ResultApply);

    const int exitCode = runToTheEnd([this] { window_->saveAndApplySlot(); });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(app_->resultCode(), ResultApply);
    const QImage output(dir_.filePath("out.png"));
    ASSERT_FALSE(output.isNull());
    EXPECT_EQ(alphasAlong(output, kKeepFrom, kKeepTo), QVector<int>(7, 255));
    EXPECT_EQ(alphasAlong(output, kDeleteFrom, kDeleteTo), QVector<int>(7, 0));
}

// The system starts no thread for the final cut-out (a container's task
// limit reached): nothing is written, the window stays with the work and
// says why, and once threads are to be had the apply goes through.
TEST_F(ZtMainWindowCloseTest, AnApplyTheSystemGivesNoThreadForWritesNothingUntilItCan) {
    controlFileWindow();
    paintKeepAndDelete();
    {
        thread_faults::ScopedRefusal refusal;
        prompts().answer(PromptService::Ok); // nothing was applied
        window_->saveAndApplySlot();
        ASSERT_TRUE(cutoutAwaited());
        EXPECT_FALSE(waitFor([this] { return window_.isNull(); }, 300));
        ASSERT_FALSE(window_.isNull());
        EXPECT_TRUE(window_->isEnabled());
        EXPECT_EQ(app_->resultCode(), ResultUndecided);
        ASSERT_EQ(prompts().asked().size(), 1);
        EXPECT_EQ(prompts().asked().first().title, QStringLiteral("Save and Apply"));
        EXPECT_TRUE(prompts().asked().first().text.contains(
            QStringLiteral("the system would not start another thread")))
            << prompts().asked().first().text.toStdString();
        EXPECT_EQ(window_->statusBar()->currentMessage(),
                  QStringLiteral("Nothing was applied: the system would not start another thread"));
        EXPECT_FALSE(QFile::exists(dir_.filePath("out.png")));
    }
    const int exitCode = runToTheEnd([this] { window_->saveAndApplySlot(); });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(app_->resultCode(), ResultApply);
    const QImage output(dir_.filePath("out.png"));
    ASSERT_FALSE(output.isNull());
    EXPECT_EQ(alphasAlong(output, kDeleteFrom, kDeleteTo), QVector<int>(7, 0));
}

// A patch drawn while the system starts no thread waits for one, and so
// would an apply behind it: Save and Apply is refused at once, also when it
// was already waiting for its cut-out as the patch's wait began, the window
// stays usable with the work, and once threads come back the patch begins
// and the apply goes through.
TEST_F(ZtMainWindowCloseTest, AnApplyBehindWorkThatWaitsForAThreadIsRefusedAtOnce) {
    controlFileWindow();
    paintKeepAndDelete();
    const QString refused =
        QStringLiteral("Nothing was applied: the system would not start another thread");
    holdEngine();
    {
        thread_faults::ScopedRefusal refusal;
        auto* patch = new RectRegion(QPointF(20, 20));
        patch->rectangle()->dragCorner(QPointF(60, 60));
        patch->beginSubSession(nullptr);
        // Waiting for its cut-out when the patch's wait begins.
        prompts().answer(PromptService::Ok);
        window_->saveAndApplySlot();
        EXPECT_TRUE(window_->isAwaitingCutout());
        gate_.open();
        ASSERT_TRUE(waitFor([this] { return window_->engineThread()->isWaitingForThread(); }));
        ASSERT_TRUE(cutoutAwaited());
        // Asked after the wait began.
        prompts().answer(PromptService::Ok);
        window_->saveAndApplySlot();
        ASSERT_FALSE(window_.isNull());
        EXPECT_TRUE(window_->isEnabled());
        EXPECT_FALSE(window_->isClosing());
        EXPECT_EQ(app_->resultCode(), ResultUndecided);
        ASSERT_EQ(prompts().asked().size(), 2);
        for (const auto& asked : prompts().asked()) {
            EXPECT_EQ(asked.title, QStringLiteral("Save and Apply"));
            EXPECT_TRUE(asked.text.contains(QStringLiteral("the system would not start another "
                                                           "thread")))
                << asked.text.toStdString();
        }
        EXPECT_EQ(window_->statusBar()->currentMessage(), refused);
        EXPECT_FALSE(QFile::exists(dir_.filePath("out.png")));
        EXPECT_EQ(model()->regions().size(), 1);
    }
    ASSERT_TRUE(waitFor([this] { return !window_->engineThread()->isWaitingForThread(); }));
    waitIdle();
    ASSERT_EQ(model()->regions().size(), 1);
    EXPECT_NE(model()->regions().first()->asRegion()->smeg().session(), nullptr);
    const int exitCode = runToTheEnd([this] { window_->saveAndApplySlot(); });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(app_->resultCode(), ResultApply);
    const QImage output(dir_.filePath("out.png"));
    ASSERT_FALSE(output.isNull());
    EXPECT_EQ(alphasAlong(output, kDeleteFrom, kDeleteTo), QVector<int>(7, 0));
}

TEST_F(ZtMainWindowCloseTest, AnOutputThatCannotBeWrittenKeepsTheWorkAndIsWrittenOnceItCan) {
    controlFileWindow(QStringLiteral("missing/out.png"));
    const QString output = dir_.filePath("missing/out.png");
    paintKeepAndDelete();
    prompts().answer(PromptService::Ok); // the output cannot be written
    window_->saveAndApplySlot();
    ASSERT_TRUE(cutoutAwaited());
    // The window stays with the work, says where and why, and nothing is decided.
    EXPECT_FALSE(waitFor([this] { return window_.isNull(); }, 300));
    ASSERT_FALSE(window_.isNull());
    EXPECT_TRUE(window_->isEnabled());
    EXPECT_FALSE(window_->isClosing());
    EXPECT_TRUE(window_->askBeforeDiscard());
    EXPECT_EQ(app_->resultCode(), ResultUndecided);
    ASSERT_EQ(prompts().asked().size(), 1);
    const auto& warning = prompts().asked().first();
    EXPECT_EQ(warning.title, QStringLiteral("Save and Apply"));
    EXPECT_TRUE(warning.text.contains(output)) << warning.text.toStdString();
    EXPECT_TRUE(warning.text.contains(QStringLiteral("No such file or directory")))
        << warning.text.toStdString();

    // The folder made, the apply tried again: written once, and the run ends well.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("missing")));
    const int exitCode = runToTheEnd([this] { window_->saveAndApplySlot(); });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(app_->resultCode(), ResultApply);
    EXPECT_EQ(app_->resultWrites(), 2);
    EXPECT_EQ(prompts().asked().size(), 1);
    const QImage written(output);
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(alphasAlong(written, kDeleteFrom, kDeleteTo), QVector<int>(7, 0));
}

TEST_F(ZtMainWindowCloseTest, SaveWritesTheCutOutOfTheCurrentMarks) {
    windowOn(StandaloneMode);
    ASSERT_TRUE(dir_.isValid());
    const QString file = dir_.filePath("cat.png");
    // Strokes and no cut-out yet: Save As makes it before the name is asked.
    paintKeepAndDelete();
    prompts().answerFileName(file, QStringLiteral("(*.png)"));
    window_->fileSaveAsSlot();
    ASSERT_TRUE(cutoutAwaited());
    QImage saved(file);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(alphasAlong(saved, kKeepFrom, kKeepTo), QVector<int>(7, 255));
    EXPECT_EQ(alphasAlong(saved, kDeleteFrom, kDeleteTo), QVector<int>(7, 0));

    // A stroke after that cut-out: Save writes the new one, not the stale one.
    const QPointF middle = (kKeepFrom + kKeepTo) / 2;
    paint(MaskBrushTool::DeleteExact, middle - QPointF(0, 40), middle + QPointF(0, 40));
    window_->fileSaveSlot();
    ASSERT_TRUE(cutoutAwaited());
    saved = QImage(file);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(alphaAt(saved, middle), 0);
    EXPECT_EQ(prompts().asked().size(), 1); // the file name only

    // What was saved is the work: closing asks nothing.
    expectClosesUnasked(1);
}

TEST_F(ZtMainWindowCloseTest, WithNoKeepOrDeleteMarksLeftSaveWritesThePhotograph) {
    windowOn(StandaloneMode);
    ASSERT_TRUE(dir_.isValid());
    const QString file = dir_.filePath("cat.png");
    paintKeepAndDelete();
    prompts().answerFileName(file, QStringLiteral("(*.png)"));
    window_->fileSaveAsSlot();
    ASSERT_TRUE(cutoutAwaited());
    ASSERT_EQ(alphasAlong(QImage(file), kDeleteFrom, kDeleteTo), QVector<int>(7, 0));

    // The marks erased with the brushes: what they give is the photograph,
    // not the cut-out still in the working image.
    eraseKeepAndDelete();
    ASSERT_EQ(model()->statusArray()->statusesPresent() & (2 | 4), 0);
    window_->fileSaveSlot();
    ASSERT_TRUE(cutoutAwaited());
    EXPECT_EQ(QImage(file).convertToFormat(QImage::Format_ARGB32), photograph());
    EXPECT_EQ(model()->workingImage()->displayImage().convertToFormat(QImage::Format_ARGB32),
              photograph());
    EXPECT_EQ(prompts().asked().size(), 1); // the file name only

    // What was saved is what the marks give: closing asks nothing.
    expectClosesUnasked(1);
}

TEST_F(ZtMainWindowCloseTest, WithNoKeepOrDeleteMarksLeftSaveAndApplyHandsBackThePhotograph) {
    controlFileWindow();
    paintKeepAndDelete();
    window_->generateMaskSlot();
    waitIdle();
    eraseKeepAndDelete();
    ASSERT_EQ(model()->statusArray()->statusesPresent() & (2 | 4), 0);
    const int exitCode = runToTheEnd([this] { window_->saveAndApplySlot(); });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(app_->resultCode(), ResultApply);
    EXPECT_TRUE(prompts().asked().isEmpty());
    EXPECT_EQ(QImage(dir_.filePath("out.png")).convertToFormat(QImage::Format_ARGB32),
              photograph());
}

TEST_F(ZtMainWindowCloseTest, AForcedEdgeStillBeingDrawnStaysOutOfTheSavedCutOut) {
    windowOn(StandaloneMode);
    ASSERT_TRUE(dir_.isValid());
    const QString file = dir_.filePath("cat.png");
    paintKeepAndDelete();
    // An edge across the keep stroke, its last point not yet placed.
    ForcedEdgeTool* edgeTool = window_->forcedEdgeTool();
    ASSERT_TRUE(edgeTool->installSlot());
    const QPointF middle = (kKeepFrom + kKeepTo) / 2;
    const QPointF edgeFrom = middle - QPointF(0, 60), edgeTo = middle + QPointF(0, 60);
    drag(*edgeTool, edgeFrom, edgeTo);
    ASSERT_TRUE(edgeTool->isDrawing());

    prompts().answerFileName(file, QStringLiteral("(*.png)"));
    window_->fileSaveAsSlot();
    ASSERT_TRUE(cutoutAwaited());
    const QImage saved = QImage(file).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(saved.isNull());
    // Where the edge crosses the keep stroke nothing is feathered.
    EXPECT_EQ(alphaAt(saved, middle), 255);

    // Escape drops the edge: what was saved is the cut-out of the marks, so
    // saving again makes none, and the close would ask nothing.
    edgeTool->escape();
    ASSERT_TRUE(model()->forcedEdges().isEmpty());
    window_->fileSaveSlot();
    EXPECT_FALSE(window_->isAwaitingCutout());
    EXPECT_EQ(QImage(file).convertToFormat(QImage::Format_ARGB32), saved);
    EXPECT_EQ(window_->fileHandler()->cutoutSavedAt(), window_->engineThread()->changeCount());
    EXPECT_EQ(prompts().asked().size(), 1); // the file name only

    // The cut-out made afresh, with no edge anywhere, is the one saved.
    window_->generateMaskSlot();
    waitIdle();
    EXPECT_EQ(model()->workingImage()->displayImage().convertToFormat(QImage::Format_ARGB32),
              saved);
}

TEST_F(ZtMainWindowCloseTest, SaveRightAfterRevertMaskWritesThePhotograph) {
    windowOn(StandaloneMode);
    ASSERT_TRUE(dir_.isValid());
    const QString file = dir_.filePath("cat.png");
    paintKeepAndDelete();
    // Revert Mask's selection waits behind a long command when Save is asked for.
    holdEngine();
    window_->revertSlot();
    prompts().answerFileName(file, QStringLiteral("(*.png)"));
    window_->fileSaveAsSlot();
    gate_.open();
    ASSERT_TRUE(cutoutAwaited());
    EXPECT_EQ(prompts().asked().size(), 1); // the file name only, no warning
    EXPECT_EQ(QImage(file).convertToFormat(QImage::Format_ARGB32), photograph());

    window_->close();
    EXPECT_TRUE(closed());
    EXPECT_EQ(prompts().asked().size(), 1);
}

TEST_F(ZtMainWindowCloseTest, AfterTheAnalysisIsCancelledTheWindowSaysTheImageIsNotAnalysed) {
    const auto saysHowToAnalyse = [](const QString& text) {
        return text.contains(QStringLiteral("not analyzed")) &&
               text.contains(QStringLiteral("Edge Finding")) && text.contains(QStringLiteral("F7"));
    };
    for (int mode : {StandaloneMode, HostBridgeMode}) {
        SCOPED_TRACE(mode);
        prompts().reset();
        ASSERT_NO_FATAL_FAILURE(windowWithTheAnalysisCancelled(mode));
        const QString status = window_->statusBar()->currentMessage();
        EXPECT_TRUE(saysHowToAnalyse(status)) << status.toStdString();

        // The delete-local brush the analysis put in hand leaves no mark,
        // and the tip says why.
        MaskBrushTool* local = window_->maskBrush(MaskBrushTool::DeleteLocal);
        ASSERT_EQ(GmTool::currentTool(), local);
        window_->tipWindow()->browser()->clear();
        drag(*local, kDeleteFrom, kDeleteTo);
        waitIdle();
        EXPECT_EQ(model()->statusArray()->statusesPresent() & (2 | 4), 0);
        EXPECT_TRUE(window_->tipWindow()->browser()->toPlainText().contains(
            QStringLiteral("no segmentation was available")));

        // Exact strokes need no analysis; the cut-out does, and Save or Save
        // and Apply says so.
        paintKeepAndDelete();
        ASSERT_NE(model()->statusArray()->statusesPresent() & (2 | 4), 0);
        prompts().answer(PromptService::Ok);
        if (mode == StandaloneMode) {
            ASSERT_TRUE(dir_.isValid());
            prompts().answerFileName(dir_.filePath("cat.png"), QStringLiteral("(*.png)"));
            window_->fileSaveAsSlot();
        } else {
            window_->saveAndApplySlot();
        }
        ASSERT_TRUE(cutoutAwaited());
        ASSERT_FALSE(window_.isNull());
        ASSERT_FALSE(prompts().asked().isEmpty());
        const QString message = prompts().asked().last().text;
        EXPECT_TRUE(saysHowToAnalyse(message)) << message.toStdString();
        EXPECT_TRUE(saysHowToAnalyse(window_->statusBar()->currentMessage()))
            << window_->statusBar()->currentMessage().toStdString();
        EXPECT_FALSE(QFile::exists(dir_.filePath("cat.png")));
        EXPECT_TRUE(window_->askBeforeDiscard());
        // The answer for the file name was not needed.
        prompts().reset();
        closeWindow();
    }
}

TEST_F(ZtMainWindowCloseTest, ACutOutThatRunsOutOfMemoryBeforeASaveSavesNothingAndSaysSo) {
    windowOn(StandaloneMode);
    paintKeepAndDelete();
    vardek::fault::arm("generateMask.pass", vardek::fault::Kind::OutOfMemory);
    prompts().answer(PromptService::Ok); // nothing was saved
    window_->fileSaveAsSlot();
    ASSERT_TRUE(cutoutAwaited());
    ASSERT_FALSE(window_.isNull());
    EXPECT_TRUE(window_->isEnabled());
    ASSERT_EQ(prompts().asked().size(), 1);
    EXPECT_EQ(prompts().asked().at(0).title, QStringLiteral("Zeltran 3"));
    EXPECT_TRUE(prompts().asked().at(0).text.contains(
        QStringLiteral("nothing was saved: there was not enough memory")))
        << prompts().asked().at(0).text.toStdString();
    EXPECT_EQ(window_->statusBar()->currentMessage(),
              QStringLiteral("Nothing was saved: not enough memory"));
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
    // Nothing counts as saved: closing would ask.
    EXPECT_NE(window_->fileHandler()->cutoutSavedAt(), window_->engineThread()->changeCount());

    // The library lives: the next save makes the cut-out and writes it.
    prompts().answerFileName(dir_.filePath("cat.png"), QStringLiteral("(*.png)"));
    window_->fileSaveAsSlot();
    ASSERT_TRUE(cutoutAwaited());
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("cat.png")});
    EXPECT_EQ(window_->fileHandler()->cutoutSavedAt(), window_->engineThread()->changeCount());
}

TEST_F(ZtMainWindowCloseTest, ClosingWhileANewImageWaitsForTheEngineAndKeepingTheWorkOpensIt) {
    windowOn(StandaloneMode);
    paint(MaskBrushTool::KeepExact, kKeepFrom, kKeepTo);
    holdEngine();
    // The new image waits for the engine to drain, the window busy meanwhile.
    window_->fileHandler()->loadImage(testData("flat_grey_200x150.png"));
    ASSERT_FALSE(window_->engineThread()->isOpen());
    EXPECT_FALSE(window_->isEnabled());

    prompts().answer(PromptService::Cancel);
    EXPECT_FALSE(window_->close());
    ASSERT_FALSE(window_.isNull());
    EXPECT_EQ(prompts().asked().size(), 1);
    EXPECT_FALSE(window_->isClosing());

    // The drain ends: the new image opens and the window is given back.
    gate_.open();
    ASSERT_TRUE(waitFor([this] { return window_->isEnabled(); }, 30000));
    ASSERT_TRUE(analysed());
    waitIdle();
    ASSERT_NE(model()->sourceImage(), nullptr);
    EXPECT_EQ(model()->sourceImage()->width(), 200);
    EXPECT_TRUE(window_->engineThread()->isOpen());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ZtMainWindowCloseTest, RightAfterCreateCutOutSaveAndApplyQueuesNoSecondCutOut) {
    controlFileWindow();
    paintKeepAndDelete();
    holdEngine();
    window_->generateMaskSlot();
    ASSERT_EQ(queuedCutouts(), 1);
    const int exitCode = runToTheEnd([this] {
        window_->saveAndApplySlot();
        EXPECT_EQ(queuedCutouts(), 1);
        gate_.open();
    });
    EXPECT_EQ(exitCode, 0);
    const QImage output(dir_.filePath("out.png"));
    ASSERT_FALSE(output.isNull());
    EXPECT_EQ(alphasAlong(output, kDeleteFrom, kDeleteTo), QVector<int>(7, 0));
}

TEST_F(ZtMainWindowCloseTest, AStrokeMadeWhileACutOutIsOnItsWayIsInTheAppliedResult) {
    controlFileWindow();
    paintKeepAndDelete();
    holdEngine();
    window_->generateMaskSlot();
    // Delete across the middle of the keep stroke, after the cut-out was asked for.
    const QPointF middle = (kKeepFrom + kKeepTo) / 2;
    const QPointF from = middle - QPointF(0, 40), to = middle + QPointF(0, 40);
    MaskBrushTool* remove = window_->maskBrush(MaskBrushTool::DeleteExact);
    ASSERT_TRUE(remove->installSlot());
    drag(*remove, from, to);
    const int exitCode = runToTheEnd([this] {
        window_->saveAndApplySlot();
        EXPECT_EQ(queuedCutouts(), 2);
        gate_.open();
    });
    EXPECT_EQ(exitCode, 0);
    const QImage output(dir_.filePath("out.png"));
    ASSERT_FALSE(output.isNull());
    EXPECT_EQ(alphaAt(output, middle), 0);
    EXPECT_EQ(alphaAt(output, kKeepFrom + (kKeepTo - kKeepFrom) / 8.0), 255);
}

TEST_F(ZtMainWindowCloseTest, AProjectLoadedInAHostsRunIsAppliedWithResultZero) {
    windowOn(HostBridgeMode);
    paintKeepAndDelete();
    ASSERT_TRUE(dir_.isValid());
    const QString project = dir_.filePath("work.oztp");
    prompts().answerFileName(project);
    window_->fileHandler()->projectSaveAsSlot();
    ASSERT_TRUE(QFile::exists(project));
    window_->fileHandler()->loadProject(project);
    ASSERT_TRUE(analysed());
    waitIdle();
    ASSERT_EQ(model()->sessionState(), GmModel::OpenedFromProject);
    ASSERT_TRUE(model()->isUnmodified());

    window_->saveAndApplySlot();
    ASSERT_TRUE(closed());
    EXPECT_EQ(app_->resultCode(), ResultApply);
    EXPECT_EQ(prompts().asked().size(), 1); // the project's file name only
    // What the host gets back: the cut-out of the loaded marks.
    const VkImage view = app_->workingImage()->engineView();
    const QImage result(view.data, view.width, view.height, view.rowBytes, QImage::Format_ARGB32);
    EXPECT_EQ(alphasAlong(result, kDeleteFrom, kDeleteTo), QVector<int>(7, 0));
}

TEST_F(ZtMainWindowCloseTest, RevertMaskWaitsForACutOutOnItsWayAndKeepsTheImagesPixels) {
    windowOn(StandaloneMode);
    paintKeepAndDelete();
    // Someone holds the last cut-out's picture (as the Cut-out tab does).
    QImage held;
    QObject::connect(model(), &GmModel::cutoutChanged, window_,
                     [&held](const QImage& cutout) { held = cutout; });
    window_->generateMaskSlot();
    waitIdle();
    ASSERT_FALSE(held.isNull());
    const unsigned char* pixels = model()->workingImage()->engineView().data;

    holdEngine();
    window_->generateMaskSlot();
    window_->revertSlot();
    EXPECT_EQ(window_->imageView()->currentViewTab(), ImageView::Workspace);
    gate_.open();
    waitIdle();
    EXPECT_EQ(model()->statusArray()->statusesPresent() & (2 | 4 | 8), 0);
    EXPECT_EQ(model()->workingImage()->displayImage(), model()->sourceImage()->displayImage());
    // The engine's next cut-out goes where the window shows it.
    EXPECT_EQ(model()->workingImage()->engineView().data, pixels);
    paintKeepAndDelete();
    window_->generateMaskSlot();
    waitIdle();
    EXPECT_EQ(alphasAlong(model()->workingImage()->displayImage(), kDeleteFrom, kDeleteTo),
              QVector<int>(7, 0));
}

TEST_F(ZtMainWindowCloseTest, AnImageHandedOverDoesNotReplaceAHostsImage) {
    QImage dropped(30, 20, QImage::Format_ARGB32);
    dropped.fill(Qt::red);
    const NamedImage named(dropped, QUrl(QStringLiteral("file:///tmp/dropped.png")));
    for (int mode : {HostBridgeMode, ControlFileMode}) {
        SCOPED_TRACE(mode);
        windowOn(mode);
        ZtSourceImage* source = model()->sourceImage();
        window_->receivedImageSlot(named);
        window_->loadNamedImage(named);
        window_->loadImage(testData("flat_grey_200x150.png"));
        waitIdle();
        EXPECT_EQ(model()->sourceImage(), source);
        EXPECT_FALSE(window_->statusBar()->currentMessage().isEmpty());
        EXPECT_TRUE(prompts().asked().isEmpty());
        closeWindow();
    }

    // Standalone, an image file handed over does not take the work unasked.
    windowOn(StandaloneMode);
    paint(MaskBrushTool::KeepExact, kKeepFrom, kKeepTo);
    ZtSourceImage* photo = model()->sourceImage();
    prompts().answer(PromptService::Cancel);
    window_->loadImage(testData("flat_grey_200x150.png"));
    EXPECT_EQ(model()->sourceImage(), photo);
    EXPECT_EQ(prompts().asked().size(), 1);
    closeWindow();
    prompts().reset();

    // With nothing to lose it is opened at once.
    windowOn(StandaloneMode);
    window_->receivedImageSlot(named);
    ASSERT_TRUE(waitFor(
        [this] { return model()->sourceImage() && model()->sourceImage()->width() == 30; }));
    EXPECT_TRUE(prompts().asked().isEmpty());
    // Its engine has started (the thread is open again) before the window goes.
    VardekThread* thread = window_->engineThread();
    ASSERT_TRUE(waitFor(
        [thread] { return thread->isOpen() && !thread->isBusy() && thread->queuedCount() == 0; }));
}

} // namespace
