// The main window as it is built: its parts, the hooks through which the
// document and the view reach it, the first document of each run mode, the
// files the desktop asks it to open, and the question before work is thrown
// away.
#include "main_window_fixture.h"

#include "engine_bridge/vardek_thread.h"
#include "files/file_handler.h"
#include "files/main_window_hooks.h"
#include "files/zt_source_image.h"
#include "model/forced_edge.h"
#include "model/gm_color.h"
#include "model/gm_model.h"
#include "model/segmentation_stuff.h"
#include "model/view_hooks.h"
#include "panels/browser.h"
#include "panels/tip_window.h"
#include "shell/gas_pipe.h"
#include "shell/zt_application.h"
#include "support/test_environment.h"
#include "tools/gm_tool.h"
#include "workspace/canvas_hooks.h"
#include "workspace/image_view.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextBrowser>
#include <QImage>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using test_support::prompts;

class ZtMainWindowTest : public MainWindowFixture {};

// Construction registers the window as the single instance and creates the engine thread and file
// handler, each reachable through its own static instance. Deleting the window clears both the
// window's and the file handler's instance.
TEST_F(ZtMainWindowTest, HoldsTheImageViewFileHandlerAndEngineThreadAndIsTheOneWindow) {
    EXPECT_EQ(ZtMainWindow::instance(), nullptr);
    window_ = new ZtMainWindow;
    EXPECT_EQ(ZtMainWindow::instance(), window_.data());
    EXPECT_TRUE(window_->testAttribute(Qt::WA_DeleteOnClose));
    ASSERT_NE(window_->imageView(), nullptr);
    EXPECT_EQ(window_->imageView()->objectName(), QStringLiteral("imageView_"));
    EXPECT_EQ(window_->centralWidget()->objectName(), QStringLiteral("Main Splitter"));
    ASSERT_NE(window_->engineThread(), nullptr);
    EXPECT_EQ(VardekThread::instance(), window_->engineThread());
    ASSERT_NE(window_->fileHandler(), nullptr);
    EXPECT_EQ(FileHandler::instance(), window_->fileHandler());

    // Deleted directly rather than closed. Afterwards the file handler's instance is gone too, so
    // its lifetime follows the window's.
    delete window_.data();
    EXPECT_EQ(ZtMainWindow::instance(), nullptr);
    EXPECT_EQ(FileHandler::instance(), nullptr);
}

// The free hook functions reach the window only while it exists: dialog parent, status bar, view
// tab, discard question, error box, busy state, tip panel, canvas menu and the tool's view. Once
// the window is deleted, each falls back to a default that shows nothing and asks nothing.
TEST_F(ZtMainWindowTest, TheDocumentReachesTheWindowThroughItsHooksUntilItGoes) {
    window_ = new ZtMainWindow;
    EXPECT_EQ(dialogParent(), window_.data());
    showStatusMessage(QStringLiteral("Saving cut-out x.png..."), 0);
    EXPECT_EQ(window_->statusBar()->currentMessage(), QStringLiteral("Saving cut-out x.png..."));
    showViewTab(CutoutTabRequest);
    EXPECT_EQ(window_->imageView()->currentViewTab(), ImageView::Cutout);
    showViewTab(WorkspaceTabRequest);
    EXPECT_EQ(window_->imageView()->currentViewTab(), ImageView::Workspace);
    // Nothing to lose: no question.
    EXPECT_TRUE(confirmDiscardChanges(QStringLiteral("Unsaved changes")));
    // asked() records every box the prompt service was asked to show, so an empty list means no
    // box appeared.
    EXPECT_TRUE(prompts().asked().isEmpty());

    // Running out of memory while a file loads: the window's box.
    prompts().answer(PromptService::Ok);
    reportInternalError(QStringLiteral("Loading file x.png"), QStringLiteral("Out of memory"));
    ASSERT_EQ(prompts().asked().size(), 1);
    EXPECT_EQ(prompts().asked().first().title, QStringLiteral("Internal Error"));
    EXPECT_TRUE(prompts().asked().first().text.contains(QStringLiteral("Loading file x.png")));
    // Clears the record so the later emptiness checks count only what follows.
    prompts().reset();
    // Busy while the engine drains: disabled, with the wait cursor, once.
    setWindowBusy(true);
    // A second true does not stack. A single false below re-enables the window and leaves no
    // override cursor, so two calls with true and one with false end with overrideCursor() null.
    setWindowBusy(true);
    EXPECT_FALSE(window_->isEnabled());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    setWindowBusy(false);
    EXPECT_TRUE(window_->isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // A command's tip reaches the tip panel.
    showTip(QStringLiteral("<p>No segmentation yet</p>"));
    EXPECT_TRUE(window_->tipWindow()->browser()->toPlainText().contains("No segmentation yet"));
    // The canvas's menu over no patch holds the image's commands.
    ASSERT_TRUE(canvasHooks().imageActions);
    QStringList texts;
    for (QAction* action : canvasHooks().imageActions())
        texts << action->text();
    EXPECT_EQ(texts, QStringList({"&Auto-Fill Image", "Auto-Fill with &Keep",
                                  "Auto-Fill with &Delete", "Create Cu&t-Out"}));
    // The tool class's static view pointer is set to the window's view, and cleared again when the
    // window is deleted below.
    EXPECT_EQ(GmTool::imageView(), window_->imageView());

    delete window_.data();
    EXPECT_EQ(dialogParent(), nullptr);
    EXPECT_FALSE(canvasHooks().imageActions);
    EXPECT_EQ(GmTool::imageView(), nullptr);
    // With no window the error goes to no box, so prompts stays empty, as checked at the end.
    reportInternalError(QStringLiteral("Loading file x.png"), QStringLiteral("Out of memory"));
    // The defaults again: nothing to show them, and nothing is asked.
    showStatusMessage(QStringLiteral("gone"), 0);
    showViewTab(CutoutTabRequest);
    raiseMainWindow();
    // A forced edge counts as work, yet the default discard hook still answers true without
    // asking. The edge is deleted after the question.
    auto* edge = new ForcedEdge(QPointF(1, 1), 3);
    EXPECT_TRUE(confirmDiscardChanges(QStringLiteral("Unsaved changes")));
    delete edge;
    EXPECT_TRUE(prompts().asked().isEmpty());
}

// For both run modes the application takes the host's images before the window exists. The window
// then opens them as the model's source and working images, analyses them and asks nothing.
TEST_F(ZtMainWindowTest, AHostOrControlFileRunOpensTheTwoImagesWithoutAQuestion) {
    for (int mode : {HostBridgeMode, ControlFileMode}) {
        SCOPED_TRACE(mode);
        app_ = std::make_unique<TestApp>(mode);
        app_->takeHostImages();
        window_ = new ZtMainWindow;
        GmModel* model = GmModel::instance();
        EXPECT_EQ(model->sourceImage(), app_->sourceImage());
        EXPECT_EQ(model->workingImage(), app_->workingImage());
        EXPECT_TRUE(analysed());
        EXPECT_TRUE(prompts().asked().isEmpty());
        // Closing before the next mode replaces app_ means each iteration starts without a window.
        closeWindow();
    }
}

TEST_F(ZtMainWindowTest, AControlFileIsReadAgainBeforeItsImagesOpen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString job = dir.filePath("job.oztx");
    // Truncating on each write makes the second call replace the file's content entirely rather
    // than append to it.
    const auto write = [&job](const char* input) {
        QFile file(job);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("<job><in id='imageIn' src='%1'/><out id='imageOut' "
                                  "src='out.png'/></job>")
                       .arg(QLatin1String(input))
                       .toUtf8());
    };
    write("first.png");
    // The control file is installed and loaded once with first.png as its input, as at the start
    // of a run.
    setCurrentControlFile(new GasPipe(job));
    ASSERT_TRUE(currentControlFile()->load());
    // The file changed between the start of the run and the window.
    write("second.png");
    app_ = std::make_unique<TestApp>(ControlFileMode);
    app_->takeHostImages();
    window_ = new ZtMainWindow;
    // The window reloads the control file, so the input path asked for is second.png, resolved
    // against the control file's folder.
    EXPECT_EQ(app_->inputPathWhenAsked(), dir.filePath("second.png"));
    EXPECT_TRUE(analysed());
}

// Without takeHostImages the application holds no images, so the window opens no document and logs
// that.
TEST_F(ZtMainWindowTest, AHostRunWithoutImagesOpensNothing) {
    const int modes[] = {HostBridgeMode, ControlFileMode};
    for (int mode : modes) {
        SCOPED_TRACE(mode);
        app_ = std::make_unique<TestApp>(mode);
        window_ = new ZtMainWindow;
        EXPECT_EQ(GmModel::instance()->sourceImage(), nullptr);
        EXPECT_TRUE(test_support::logLines().last().endsWith(QStringLiteral("No image to open")));
        // The window goes before the application it was built on.
        delete window_.data();
        app_.reset();
    }
}

TEST_F(ZtMainWindowTest, StandaloneTheFileNamedOnTheCommandLineOpensAndTheDesktopsFilesFollow) {
    // The first argument stands in the program's place; the second is the file the window opens.
    makeWindow(StandaloneMode, {QStringLiteral("cutout"), testData("chelsea.png")});
    GmModel* model = GmModel::instance();
    ASSERT_NE(model->sourceImage(), nullptr);
    EXPECT_EQ(model->sourceImage()->filename(), testData("chelsea.png"));
    ASSERT_TRUE(analysed());

    // Nothing changed yet, so the desktop's file opens without a question.
    EXPECT_TRUE(openRequestedFile(testData("flat_grey_200x150.png")));
    ASSERT_NE(model->sourceImage(), nullptr);
    EXPECT_EQ(model->sourceImage()->filename(), testData("flat_grey_200x150.png"));
    EXPECT_TRUE(prompts().asked().isEmpty());
    // Lets the engine finish the second analysis before teardown.
    waitIdle();
}

TEST_F(ZtMainWindowTest, StandaloneWithoutAFileTheWindowHasNoDocumentAndNoTool) {
    makeWindow(StandaloneMode, {QStringLiteral("cutout")});
    EXPECT_EQ(model()->sourceImage(), nullptr);
    // Without an image not even the empty tool can be installed.
    EXPECT_EQ(GmTool::currentTool(), nullptr);
    // With no document, the title is the bare program name.
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Zeltran 3"));
    EXPECT_TRUE(prompts().asked().isEmpty());
}

TEST_F(ZtMainWindowTest, StandaloneAProjectNamedOnTheCommandLineIsLoaded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString project = dir.filePath("cat.oztp");
    windowOnPhoto();
    // The answered file name is what the save dialog returns, so the project is written to
    // `project`.
    prompts().answerFileName(project);
    window_->fileHandler()->projectSaveAsSlot();
    ASSERT_TRUE(QFile::exists(project));
    closeWindow();
    prompts().reset();

    // A second window, started on the saved project, loads it instead of an image.
    makeWindow(StandaloneMode, {QStringLiteral("cutout"), project});
    EXPECT_TRUE(analysed());
    waitIdle();
    // Waiting first lets the load finish. The model then records that its session came from a
    // project, and the handler keeps the project's path.
    EXPECT_EQ(model()->sessionState(), GmModel::OpenedFromProject);
    EXPECT_EQ(window_->fileHandler()->projectPath(), project);
    EXPECT_TRUE(prompts().asked().isEmpty());
}

TEST_F(ZtMainWindowTest, AControlFileTheDesktopOpensIsLoadedAndAFailureOnlyWarns) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Upper-case extension: the warning below names this as a control file, so the extension is
    // matched without regard to case.
    const QString missing = dir.filePath("job.OZTX");
    // Before the window exists a request is left alone.
    EXPECT_FALSE(openRequestedFile(missing));
    EXPECT_EQ(currentControlFile(), nullptr);

    window_ = new ZtMainWindow;
    prompts().answer(PromptService::Ok);
    // With the window present, the request is taken even though the file is missing. The result is
    // one warning box, a log line ending in the path, and a current control file that still
    // exists.
    EXPECT_TRUE(openRequestedFile(missing));
    ASSERT_EQ(prompts().asked().size(), 1);
    EXPECT_EQ(prompts().asked().first().kind, PromptService::Kind::Warning);
    EXPECT_EQ(prompts().asked().first().text,
              QStringLiteral("Unable to open XML control file: ") + missing);
    EXPECT_TRUE(test_support::logLines().last().endsWith(missing));
    ASSERT_NE(currentControlFile(), nullptr);

    const QString job = dir.filePath("next.oztx");
    QFile file(job);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<job><in id='imageIn' src='in.png'/></job>");
    file.close();
    // A readable control file replaces the current one, and its relative src resolves against its
    // own folder. No further box appears, so the count stays at one.
    EXPECT_TRUE(openRequestedFile(job));
    EXPECT_EQ(currentControlFile()->fileName(), job);
    EXPECT_EQ(controlFileInputPath(), dir.filePath("in.png"));
    EXPECT_EQ(prompts().asked().size(), 1);
}

TEST_F(ZtMainWindowTest, WorkIsThrownAwayOnlyAfterDiscard) {
    // Each row names a run mode, the answer queued for the discard box, whether work may go on,
    // and the result code the application holds afterwards.
    struct Case {
        const char* name;
        int mode;
        PromptService::Button answer; // NoButton: nothing is asked
        bool goOn;
        int result; // the run's result code afterwards
    };
    // A forced edge is work. Standalone, the engine has counted no change
    // since the cut-out was last saved (none, at count 0): nothing to ask.
    const Case cases[] = {
        {"host, discard", HostBridgeMode, PromptService::Discard, true, ResultDiscarded},
        {"host, cancel", HostBridgeMode, PromptService::Cancel, false, ResultUndecided},
        {"control file, discard", ControlFileMode, PromptService::Discard, true, ResultDiscarded},
        {"standalone, nothing changed since the save", StandaloneMode, PromptService::NoButton,
         true, ResultNothingToApply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_ = std::make_unique<TestApp>(c.mode);
        window_ = new ZtMainWindow;
        // Cleared after construction so only the discard question is counted.
        prompts().reset();
        if (c.answer != PromptService::NoButton) prompts().answer(c.answer);
        auto* edge = new ForcedEdge(QPointF(1, 1), 3);
        // Discard lets work go on and sets ResultDiscarded. Cancel stops it and leaves
        // ResultUndecided. Standalone with nothing unsaved goes on with ResultNothingToApply and
        // shows no box.
        EXPECT_EQ(confirmDiscardChanges(QStringLiteral("Unsaved changes")), c.goOn);
        EXPECT_EQ(app_->resultCode(), c.result);
        delete edge;
        ASSERT_EQ(prompts().asked().size(), c.answer == PromptService::NoButton ? 0 : 1);
        if (!prompts().asked().isEmpty()) {
            EXPECT_EQ(prompts().asked().first().title, QStringLiteral("Unsaved changes"));
            EXPECT_EQ(prompts().asked().first().kind, PromptService::Kind::Critical);
            // The box offers only Discard and Cancel, with Cancel as the default.
            EXPECT_EQ(prompts().asked().first().buttons,
                      PromptService::Discard | PromptService::Cancel);
            EXPECT_EQ(prompts().asked().first().defaultButton, PromptService::Cancel);
        }
        delete window_.data();
        app_.reset();
    }
}

// The same scene in two tests of one run: each starts from nothing stored,
// as a first run does, whatever the tests before it left behind.
class ZtMainWindowTestAfterTest : public MainWindowFixture,
                                  public ::testing::WithParamInterface<int> {};

// Both instances require empty settings at the start, so whatever the first instance stored is
// gone before the second begins.
TEST_P(ZtMainWindowTestAfterTest, TheSameSceneStartsAsOnAFirstRun) {
    EXPECT_EQ(QSettings().allKeys(), QStringList());
    makeWindow();
    // Where the open dialog starts, the first time this run asks.
    prompts().answerFileName(QString());
    window_->loadImage();
    ASSERT_EQ(prompts().asked().size(), 1);
    // A function-local static is set only by the first instance. The second must therefore find
    // the dialog starting where the first did, not in the photo's folder the first run stored.
    static const QString firstStart = prompts().asked().first().text;
    EXPECT_EQ(prompts().asked().first().text, firstStart);

    // The scene opens a photograph from a folder of its own, which a later
    // start of the program remembers.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString photo = folder.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(QFile::copy(testData("chelsea.png"), photo));
    prompts().answerFileName(photo);
    window_->loadImage();
    ASSERT_TRUE(analysed());
    waitIdle();
}

// The two values only create two instances in one run; the body never reads them.
INSTANTIATE_TEST_SUITE_P(TwoInOneRun, ZtMainWindowTestAfterTest, ::testing::Values(1, 2));

} // namespace
