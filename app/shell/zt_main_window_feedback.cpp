// What the user sees of the engine's work: the status-bar message with the
// command's description, the progress bar, the cancel button, the "Internal
// Error" box when the engine library fails, why a command did not run when
// the system would not start its thread or the memory ran out, and why the
// image no longer answers when its analysis was cancelled; and the window
// title.
#include "shell/zt_main_window.h"

#include "engine_bridge/vardek_command.h"
#include "engine_bridge/vardek_thread.h"
#include "files/zt_source_image.h"
#include "model/gm_model.h"
#include "shell/services/prompt_service.h"
#include "shell/services/shell_functions.h"
#include "workspace/gm_zoom_widget.h"
#include "workspace/image_view.h"

#include <QAction>
#include <QFileInfo>
#include <QKeySequence>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>

// Call this once engineThread_ is set; a second call would connect every slot again, so each
// message and dialog would come twice.
void ZtMainWindow::connectEngineThread() {
    VardekThread* thread = engineThread_;
    connect(thread, &VardekThread::commandStarted, this, &ZtMainWindow::commandStartedSlot);
    connect(thread, &VardekThread::commandFinished, this, &ZtMainWindow::commandFinishedSlot);
    connect(thread, &VardekThread::commandCancelling, this, &ZtMainWindow::commandCancellingSlot);
    connect(thread, &VardekThread::commandDiscarded, this, &ZtMainWindow::commandDiscardedSlot);
    connect(thread, &VardekThread::commandNotStarted, this, &ZtMainWindow::commandNotStartedSlot);
    connect(thread, &VardekThread::commandWaitingForThread, this,
            &ZtMainWindow::commandWaitingForThreadSlot);
    connect(thread, &VardekThread::commandOutOfMemory, this, &ZtMainWindow::commandOutOfMemorySlot);
    // Emitted by the engine's progress function on the worker: it arrives queued.
    connect(thread, &VardekThread::commandProgress, this,
            [this](int percent, void*) { commandProgressSlot(percent); });
    // Visibility follows the engine's state here and the status message through messageChanged, so
    // either change re-evaluates it.
    connect(thread, &VardekThread::stateChanged, this, &ZtMainWindow::updateCancelEnabledness);
    connect(thread, &VardekThread::stateChanged, this, &ZtMainWindow::updateProgressVisibility);
    connect(thread, &VardekThread::deadLibrary, this, &ZtMainWindow::internalErrorSlot);
    connect(thread, &VardekThread::submissionRejectedLibraryDead, this,
            &ZtMainWindow::submissionRejectedOnDeadLibSlot);
    connect(GmModel::instance(), &GmModel::imageLeftUnanalysed, this,
            &ZtMainWindow::imageLeftUnanalysedSlot);
}

void ZtMainWindow::commandStartedSlot(VardekCommand* command) {
    // A null command gives an empty description, so a message such as "%1 discarded" becomes "
    // discarded".
    const QString description = command ? command->description() : QString();
    if (progressBar_) {
        progressBar_->setToolTip(description);
        // Percentage text and tooltip are shown only while a command runs; resetProgress hides
        // them again.
        progressBar_->setTextVisible(true);
    }
    statusBar()->showMessage(description);
}

void ZtMainWindow::commandProgressSlot(int percent) {
    // Values are clamped, so 130 shows 100 and -5 shows 0.
    if (progressBar_) progressBar_->setValue(qBound(0, percent, 100));
}

void ZtMainWindow::commandFinishedSlot(VardekCommand*) {
    resetProgress();
    // Clearing the message makes currentMessage empty, which shows the progress area and cancel
    // button again through updateProgressVisibility.
    statusBar()->clearMessage();
}

// The bar keeps its value until the command finishes or is discarded.
void ZtMainWindow::commandCancellingSlot(VardekCommand*) {
    statusBar()->showMessage(tr("Canceling...", "[all]"));
}

void ZtMainWindow::commandDiscardedSlot(VardekCommand* command) {
    // The bar is reset, but the message stays so the user sees what was dropped.
    resetProgress();
    statusBar()->showMessage(
        tr("%1 discarded", "[zt3]").arg(command ? command->description() : QString()));
}

void ZtMainWindow::commandNotStartedSlot(VardekCommand* command) {
    statusBar()->showMessage(
        tr("%1 could not run: the system would not start another thread. Close some programs, "
           "then try again",
           "[zt3]%1 - command description")
            .arg(command ? command->description() : QString()));
}

// Only the message changes; the command keeps waiting for its thread.
void ZtMainWindow::commandWaitingForThreadSlot(VardekCommand* command) {
    statusBar()->showMessage(
        tr("%1 is waiting: the system would not start another thread. Close some programs; it "
           "is tried again by itself",
           "[zt3]%1 - command description")
            .arg(command ? command->description() : QString()));
    // The cut-out waits behind it: the save says now why nothing was saved.
    if (awaitingCutout_) endCutoutWait();
}

void ZtMainWindow::commandOutOfMemorySlot(VardekCommand* command) {
    // Marked only when the failing command is the awaited cut-out, compared by pointer; a null
    // command never matches.
    if (command && command == awaitedCutout_) awaitedCutoutOutOfMemory_ = true;
    statusBar()->showMessage(
        tr("%1 could not run: not enough memory. Close some programs, then try again",
           "[zt3]%1 - command description")
            .arg(command ? command->description() : QString()));
}

void ZtMainWindow::submissionRejectedOnDeadLibSlot(VardekCommand*) {
    statusBar()->showMessage(tr("Please save project and exit", "[all]"));
}

void ZtMainWindow::imageLeftUnanalysedSlot() {
    // A dead library has said what to do instead.
    if (engineThread_ && engineThread_->isLibraryDead()) return;
    statusBar()->showMessage(tr("The image is not analyzed: press Apply in the Edge Finding panel "
                                "(%1) to analyze it",
                                "[zt3]%1 is the shortcut key of the Edge Finding panel")
                                 .arg(edgeFindingShortcut()));
}

void ZtMainWindow::updateProgressVisibility() {
    // While the engine is idle, a message such as "could not run" hides the progress and cancel
    // widgets so the label gets their room. Example: idle with "X discarded" showing gives hidden;
    // once a command runs, they show.
    const bool shown = engineAtWork() || statusBar()->currentMessage().isEmpty();
    if (cancelButton_) cancelButton_->setVisible(shown);
    if (progressArea_) progressArea_->setVisible(shown);
}

void ZtMainWindow::resetProgress() {
    // Before the status bar is built there is nothing to reset.
    if (!progressBar_) return;
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    progressBar_->setToolTip(QString());
}

void ZtMainWindow::internalErrorSlot(const QString& commandDescription, const QString& error) {
    // A single arg call with three strings fills %1 to %3 in one pass, so a "%2" inside the error
    // text is not substituted again.
    QString message =
        tr("<p>%1 has detected an internal error:</p><p><center>%2</center></p><p>while "
           "performing the operation:</p><p><center>%3</center></p>",
           "[all]%1 - product name, %2 - error message (of internal error), %3 - command "
           "description")
            .arg(productName(), error, commandDescription);
    // The save-and-restart advice is added only when both actions exist, since their shortcuts are
    // quoted.
    if (actions_.saveProject && actions_.loadProject)
        message +=
            tr("<p>If possible, you should Save your work in a<br/>Project File (%2) and then "
               "Exit.</p><p>When you restart %1, you can <br/>Load the Project File (%3) "
               "and<br/>continue with your work.</p>",
               "[zt3]%1 - product name, %2 and %3 - command shortcut keys")
                .arg(productName(),
                     actions_.saveProject->shortcut().toString(QKeySequence::PortableText),
                     actions_.loadProject->shortcut().toString(QKeySequence::PortableText));
    promptService()->message(this, PromptService::Kind::Critical, tr("Internal Error", "[all]"),
                             message, PromptService::Ok);
}

void ZtMainWindow::setWindowTitleSlot() {
    QString title = productName();
    // Without a source image the title is just the product name. Example: photo.png, 800×600 at
    // zoom 0.5 gives "Name: photo.png (800 x 600) @ 50.0%".
    if (const ZtSourceImage* image = GmModel::instance()->sourceImage()) {
        title += QStringLiteral(": %1").arg(QFileInfo(image->filename()).fileName());
        title += QStringLiteral(" (%1 x %2)").arg(image->width()).arg(image->height());
        if (imageView_ && imageView_->canvas())
            title += QStringLiteral(" @ %1%").arg(
                QString::number(imageView_->canvas()->zoom() * 100, 'f', 1));
    }
    // "[*]" in a file name is text, not the window's modified mark.
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(title);
}
