// When work may be lost and what the run tells its host: the one question
// before work is thrown away (which records the run's result code), the
// close that winds the engine down before the window goes, saving the
// cut-out and "Save and Apply" (both make the cut-out of the current marks
// first), the two revert commands and the images other parts hand over.
#include "shell/zt_main_window.h"

#include "engine_bridge/command_support.h"
#include "engine_bridge/vardek_thread.h"
#include "engine_bridge/vk_cmd_generate_mask.h"
#include "engine_bridge/vk_cmd_select.h"
#include "files/file_handler.h"
#include "files/main_window_hooks.h"
#include "files/named_image.h"
#include "files/receiving/accept_image_drop.h"
#include "model/gm_model.h"
#include "model/gm_status_array.h"
#include "model/segmentation_stuff.h"
#include "panels/image_edge_finder.h"
#include "shell/program_run.h"
#include "shell/services/logger.h"
#include "shell/services/prompt_service.h"
#include "shell/services/shell_functions.h"
#include "shell/zt_app.h"
#include "tools/gm_tool.h"
#include "tools/no_tool.h"
#include "workspace/image_view.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QStatusBar>

#include <memory>

namespace {

// Keep, delete and blend: what Revert Mask takes back to unassigned.
constexpr int kAnyMark = 2 | 4 | 8;
constexpr int kUnassigned = 1;
// Keep and delete: without either there is no cut-out to make.
constexpr int kKeepOrDelete = 2 | 4;

void recordResult(int code) {
    if (ZtApp* app = ZtApp::instance()) app->setResultCode(code);
}

// A whole-image cut-out on its way that was submitted after the last change
// (and is not being cancelled): its result will be the current one.
VardekCommand* finalCutoutOnItsWay(const VardekThread* thread) {
    const auto isFinal = [thread](VardekCommand* command) {
        const auto* cutout = qobject_cast<VkCmdGenerateMask*>(command);
        return cutout && cutout->isWholeImage() &&
               cutout->changeCountAtSubmission() == thread->changeCount();
    };
    if (VardekCommand* current = thread->currentCommand())
        if (isFinal(current) && !thread->isCancelling()) return current;
    for (VardekCommand* queued : thread->queuedCommands())
        if (isFinal(queued)) return queued;
    return nullptr;
}

} // namespace

// ----- The question -----

bool ZtMainWindow::confirmDiscardChanges(const QString& title) {
    // While the window winds down, or waits for a cut-out, nothing replaces the document.
    if (closing_ || awaitingCutout_) return false;
    recordResult(ResultApply);
    // "Save and Apply" has made sure the cut-out is the one of the marks.
    if (!askBeforeDiscard_) return true;

    bool nothingToLose = GmModel::instance()->isUnmodified();
    if (!nothingToLose && runMode() == StandaloneMode) {
        // Nothing changed since the cut-out was saved, or a project saved or loaded.
        const int changes = engineThread_ ? engineThread_->changeCount() : 0;
        nothingToLose =
            changes == fileHandler_->cutoutSavedAt() || changes == fileHandler_->projectSavedAt();
    }
    if (nothingToLose) {
        recordResult(ResultNothingToApply);
        return true;
    }
    const PromptService::Button answer = promptService()->message(
        this, PromptService::Kind::Critical, title,
        tr("You have made unsaved changes that will be lost.\nDo you wish to discard these "
           "changes?",
           "[zt3]"),
        PromptService::Discard | PromptService::Cancel, PromptService::Cancel);
    if (answer == PromptService::Discard) {
        recordResult(ResultDiscarded);
        return true;
    }
    // The work stays: nothing is decided (and nothing applied should the run end now).
    recordResult(ResultUndecided);
    return false;
}

// ----- Closing -----

void ZtMainWindow::closeEvent(QCloseEvent* event) {
    VardekThread* thread = engineThread_;
    const auto engineAtWork = [thread] {
        return thread && (thread->isBusy() || thread->queuedCount() > 0);
    };
    if (closing_) {
        // Repeated when the engine thread has drained, or asked again meanwhile.
        if (engineAtWork()) {
            logStream() << "Closed several times" << endLogLine;
            event->ignore();
            return;
        }
        closing_ = false;
        QGuiApplication::restoreOverrideCursor();
    } else {
        // Asked while a new document waits for the engine to drain (the
        // thread closed): the thread stays closed, so that the drain still
        // ends in the closure the document waits for should the user keep it.
        if (!confirmDiscardChanges(tr("Unsaved changes", "[all]"))) {
            event->ignore();
            return;
        }
        // The shut-down commands must be able to go in.
        if (thread && !thread->isOpen()) thread->setOpen(true);
        statusBar()->showMessage(
            tr("Exiting %1 ...", "[all] %1 is the name of the product").arg(productName()));
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        setEnabled(false);
        saveWindowState();
        GmModel::instance()->closeImage();
        // Ending a drain the model waited for gave the window back: it stays disabled.
        setEnabled(false);
        if (thread) thread->setOpen(false);
        if (engineAtWork()) {
            closing_ = true;
            connect(thread, &VardekThread::closureComplete, this, &QWidget::close,
                    Qt::UniqueConnection);
            event->ignore();
            return;
        }
        QGuiApplication::restoreOverrideCursor();
    }
    // The engine thread goes after the window's last event; the window then
    // closes and deletes itself.
    if (thread) thread->deleteLater();
    engineThread_ = nullptr;
    event->accept();
}

// ----- The cut-out of the current marks -----

bool ZtMainWindow::cutoutIsCurrent() const {
    return engineThread_ && engineThread_->changeCount() == VardekThread::lastCutoutChangeCount();
}

bool ZtMainWindow::engineAtWork() const {
    return engineThread_ && (engineThread_->isBusy() || engineThread_->queuedCount() > 0);
}

bool ZtMainWindow::takeUnmarkedCutout() {
    // The statuses are those the last command left: with commands on their
    // way (a stroke, Revert Mask's selection) they may not be the marks yet.
    GmModel* model = GmModel::instance();
    if (!engineThread_ || engineAtWork() || !model->workingImage() ||
        (model->statusArray()->statusesPresent() & kKeepOrDelete))
        return false;
    // Without keep or delete marks the cut-out is the photograph, as Revert
    // Mask shows it; whatever an earlier cut-out left there goes.
    model->revertOutputImage();
    model->signalDirtyOutputImageSlot();
    VardekThread::setLastCutoutChangeCount(engineThread_->changeCount());
    return true;
}

void ZtMainWindow::withCurrentCutout(std::function<void()> then) {
    awaitedCutoutOutOfMemory_ = false;
    VardekCommand* cutout = nullptr;
    if (engineThread_ && !cutoutIsCurrent() && !takeUnmarkedCutout()) {
        // One already on its way after the last change is enough. Whether
        // there were marks to cut out is decided once it has run.
        cutout = finalCutoutOnItsWay(engineThread_);
        if (!cutout) {
            cutout =
                new VkCmdGenerateMask(GmModel::instance(), static_cast<const ImageRectF*>(nullptr));
            engineThread_->submit(cutout, VardekThread::NotCancellable);
        }
    }
    if (!cutout) {
        then();
        return;
    }
    // Nothing may change the marks until the cut-out is made.
    awaitingCutout_ = true;
    afterCutout_ = std::move(then);
    awaitedCutout_ = cutout;
    setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Once the command is gone (finished, discarded or refused), not from
    // inside its destruction, and the engine has nothing left to do (a file
    // is written only then).
    connect(cutout, &QObject::destroyed, this, &ZtMainWindow::cutoutWaitSlot, Qt::QueuedConnection);
    connect(engineThread_, &VardekThread::queueEmptied, this, &ZtMainWindow::cutoutWaitSlot,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

void ZtMainWindow::cutoutWaitSlot() {
    if (!awaitingCutout_ || awaitedCutout_) return;
    if (engineAtWork()) return;
    endCutoutWait();
}

void ZtMainWindow::endCutoutWait() {
    if (engineThread_)
        disconnect(engineThread_, &VardekThread::queueEmptied, this, &ZtMainWindow::cutoutWaitSlot);
    awaitingCutout_ = false;
    awaitedCutout_ = nullptr;
    QGuiApplication::restoreOverrideCursor();
    setEnabled(true);
    // A cut-out refused because no keep or delete marks were left once the
    // commands before it had run: the photograph is what they give.
    if (!cutoutIsCurrent()) takeUnmarkedCutout();
    const std::function<void()> then = std::move(afterCutout_);
    afterCutout_ = nullptr;
    then();
}

QString ZtMainWindow::edgeFindingShortcut() const {
    QAction* toggle = edgeFinder_ ? edgeFinder_->toggleViewAction() : nullptr;
    return toggle ? toggle->shortcut().toString(QKeySequence::NativeText) : QString();
}

bool ZtMainWindow::imageIsUnanalysed() const {
    GmModel* model = GmModel::instance();
    const SegmentationStuff* smeg = model->imageSmeg();
    return model->sourceImage() && !smeg->hasSegmentation() && !smeg->hasPendingAnalysis();
}

void ZtMainWindow::refuseCutout(bool apply) {
    const bool unanalysed = imageIsUnanalysed();
    logStream() << (apply ? "Save and Apply: the final cut-out was not made"
                          : "Save: the cut-out was not made")
                << (unanalysed ? " (the image is not analysed)" : "") << endLogLine;
    QString status;
    QString text;
    // Nothing is wrong with the work when the system would not start the
    // engine's thread (its task limit reached, no room for another stack):
    // for the cut-out, or for a command before it that waits for one.
    const bool waiting = engineThread_ && engineThread_->isWaitingForThread();
    const bool noThread = waiting || (engineThread_ && engineThread_->lastStartRefused());
    // Nor when the memory ran out: the engine undid what it had begun.
    const bool noMemory = !noThread && awaitedCutoutOutOfMemory_;
    if (noThread) {
        status = apply
                     ? tr("Nothing was applied: the system would not start another thread", "[zt3]")
                     : tr("Nothing was saved: the system would not start another thread", "[zt3]");
        text = (apply ? tr("<p>The cut-out could not be made, so nothing was applied: the "
                           "system would not start another thread.</p>",
                           "[zt3]")
                      : tr("<p>The cut-out could not be made, so nothing was saved: the "
                           "system would not start another thread.</p>",
                           "[zt3]")) +
               (waiting ? tr("<p>Your work is still here: close some programs; the program goes "
                             "on by itself, and then you can try again.</p>",
                             "[zt3]")
                        : tr("<p>Your work is still here: close some programs, then try again, "
                             "or save it as a project.</p>",
                             "[zt3]"));
    } else if (noMemory) {
        status = apply ? tr("Nothing was applied: not enough memory", "[zt3]")
                       : tr("Nothing was saved: not enough memory", "[zt3]");
        text = (apply ? tr("<p>The cut-out could not be made, so nothing was applied: there was "
                           "not enough memory.</p>",
                           "[zt3]")
                      : tr("<p>The cut-out could not be made, so nothing was saved: there was "
                           "not enough memory.</p>",
                           "[zt3]")) +
               tr("<p>Your work is still here: close some programs, then try again, or save it "
                  "as a project.</p>",
                  "[zt3]");
    } else if (unanalysed && apply) {
        // Only an analysis of the image makes a cut-out possible again.
        status = tr("Nothing was applied: the image is not analyzed. Press Apply in the Edge "
                    "Finding panel (%1) to analyze it",
                    "[zt3]%1 is the shortcut key of the Edge Finding panel");
        text = tr("<p>The cut-out could not be made, so nothing was applied: the image is not "
                  "analyzed.</p><p>Press <b>Apply</b> in the <b>Edge Finding</b> panel (%1) to "
                  "analyze it, then choose <b>Save and Apply</b> again.</p>",
                  "[zt3]%1 is the shortcut key of the Edge Finding panel");
    } else if (unanalysed) {
        status = tr("Nothing was saved: the image is not analyzed. Press Apply in the Edge "
                    "Finding panel (%1) to analyze it",
                    "[zt3]%1 is the shortcut key of the Edge Finding panel");
        text = tr("<p>The cut-out could not be made, so nothing was saved: the image is not "
                  "analyzed.</p><p>Press <b>Apply</b> in the <b>Edge Finding</b> panel (%1) to "
                  "analyze it, then save again.</p>",
                  "[zt3]%1 is the shortcut key of the Edge Finding panel");
    } else if (apply) {
        status = tr("Nothing was applied: the cut-out could not be made", "[zt3]");
        text = tr("<p>The cut-out could not be made, so nothing was applied.</p><p>Your work is "
                  "still here: you can try again, or save it as a project.</p>",
                  "[zt3]");
    } else {
        status = tr("Nothing was saved: the cut-out could not be made", "[zt3]");
        text = tr("<p>The cut-out could not be made, so nothing was saved.</p><p>Your work is "
                  "still here: you can try again, or save it as a project.</p>",
                  "[zt3]");
    }
    if (unanalysed && !noThread && !noMemory) {
        status = status.arg(edgeFindingShortcut());
        text = text.arg(edgeFindingShortcut());
    }
    statusBar()->showMessage(status);
    promptService()->message(this, PromptService::Kind::Warning,
                             apply ? tr("Save and Apply", "[zt3]") : productName(), text,
                             PromptService::Ok, PromptService::Ok);
}

// ----- Saving the cut-out -----

bool ZtMainWindow::fileSaveSlot() {
    return saveCutout(false);
}

bool ZtMainWindow::fileSaveAsSlot() {
    return saveCutout(true);
}

bool ZtMainWindow::saveCutout(bool asNewFile) {
    if (closing_ || awaitingCutout_) return false;
    const auto save = [this, asNewFile] {
        return asNewFile ? fileHandler_->fileSaveAsSlot() : fileHandler_->fileSaveSlot();
    };
    // Without an image the file handler says why nothing is saved.
    if (!GmModel::instance()->workingImage() || !engineThread_) return save();
    // The cut-out would wait behind a command that waits for the system.
    if (engineThread_->isWaitingForThread()) {
        refuseCutout(false);
        return false;
    }
    // False while the save waits for the cut-out.
    const auto saved = std::make_shared<bool>(false);
    withCurrentCutout([this, save, saved] {
        if (cutoutIsCurrent())
            *saved = save();
        else
            refuseCutout(false);
    });
    return *saved;
}

// ----- Save and Apply -----

void ZtMainWindow::saveAndApplySlot() {
    if (runMode() == StandaloneMode || closing_ || awaitingCutout_ || !engineThread_) return;
    if (engineThread_->isWaitingForThread()) {
        refuseCutout(true);
        return;
    }
    imageView_->ensureTab(ImageView::Cutout, ImageView::Cutout);
    askBeforeDiscard_ = false;
    withCurrentCutout([this] { finishSaveAndApply(); });
}

void ZtMainWindow::finishSaveAndApply() {
    // The working image holds what the current marks give only when the
    // last whole-image cut-out succeeded after the last change (or there
    // were no keep or delete marks, and it holds the photograph).
    if (!cutoutIsCurrent()) {
        askBeforeDiscard_ = true;
        refuseCutout(true);
        return;
    }
    // A control file's output is written while the work is still here: a
    // folder that is missing, a file that may not be written or a full disk
    // can be mended and the apply tried again. (A host reads its section
    // only after the run, which hands it back then.)
    QString error;
    ZtApp* app = ZtApp::instance();
    if (runMode() == ControlFileMode && app && !app->deliverResult(&error)) {
        askBeforeDiscard_ = true;
        recordResult(ResultUndecided);
        statusBar()->showMessage(
            tr("Nothing was applied: the cut-out could not be written", "[zt3]"));
        promptService()->message(
            this, PromptService::Kind::Warning, tr("Save and Apply", "[zt3]"),
            tr("<p>The cut-out could not be written, so nothing was applied:</p><p>%1</p><p>Your "
               "work is still here: you can try again, or save it as a project.</p>",
               "[zt3]")
                .arg(error.toHtmlEscaped()),
            PromptService::Ok, PromptService::Ok);
        return;
    }
    close();
}

// ----- Revert -----

void ZtMainWindow::revertSlot() {
    if (actions_.revertMask) actions_.revertMask->setEnabled(false);
    imageView_->ensureTab(ImageView::Workspace, ImageView::Workspace);
    GmModel* model = GmModel::instance();
    auto* select = new VkCmdSelect(model, nullptr, kAnyMark, kUnassigned);
    // The cut-out becomes the photograph once the selection has run: a
    // cut-out queued or running before it still writes the working image.
    pendingReverts_ << QPointer<VardekCommand>(select);
    command_support::submit(select);
    if (actions_.showObjectEdges) actions_.showObjectEdges->setChecked(true);
}

void ZtMainWindow::revertSelectionEnded(VardekCommand* command, bool finished) {
    // Forget the reverts that are gone (discarded or refused) or this one.
    bool found = false;
    for (auto it = pendingReverts_.begin(); it != pendingReverts_.end();) {
        if (it->isNull() || it->data() == command) {
            found = found || it->data() == command;
            it = pendingReverts_.erase(it);
        } else {
            ++it;
        }
    }
    if (!found || !finished) return;
    GmModel* model = GmModel::instance();
    model->revertOutputImage();
    model->signalDirtyOutputImageSlot();
}

void ZtMainWindow::revertAllSlot() {
    if (actions_.revertAll) actions_.revertAll->setEnabled(false);
    GmModel* model = GmModel::instance();
    model->clearPreviewRectangle();
    model->resetArrowTargets();
    model->deleteAllArrowTargets();
    revertSlot();
}

// ----- Images handed over -----

bool ZtMainWindow::refusesHandedOverImages() {
    if (runMode() == StandaloneMode) return false;
    // The run's image is the host's (or the control file's), and its result
    // goes back there: another image would go back in its place.
    logStream() << "An image handed over was not opened: the run works on its host's image"
                << endLogLine;
    statusBar()->showMessage(tr("Only the image %1 was started with can be worked on here",
                                "[zt3]%1 is the product name")
                                 .arg(productName()),
                             5000);
    return true;
}

void ZtMainWindow::receivedImageSlot(const NamedImage& image) {
    if (refusesHandedOverImages()) return;
    if (!confirmDiscardChanges(tr("Unsaved changes", "[all]"))) return;
    fileHandler_->loadImage(image, FileHandler::AlreadyAsked);
    if (noTool_ && GmTool::currentTool() != noTool_.get()) noTool_->installSlot();
}

void ZtMainWindow::loadNamedImage(const NamedImage& image) {
    if (refusesHandedOverImages()) return;
    fileHandler_->loadImage(image, FileHandler::AlreadyAsked);
}

void ZtMainWindow::loadImage(const QString& fileName) {
    if (refusesHandedOverImages()) return;
    // The open work is not thrown away unasked.
    if (!confirmDiscardChanges(tr("Unsaved changes", "[all]"))) return;
    const QString name = fileName.isEmpty() ? fileHandler_->askImageFilename() : fileName;
    if (!name.isEmpty()) fileHandler_->loadImage(name);
}

void ZtMainWindow::loadImage() {
    loadImage(QString());
}

// ----- Hooks -----

void ZtMainWindow::installKeyAndDocumentHooks() {
    // Selecting a tool while Space holds the hand leaves the view tab alone.
    GmTool::setTemporaryToolHook([this] { return !rememberedTool_.isNull(); });
    setReceivedImageHandler([this](const NamedImage& image) { receivedImageSlot(image); });
    // Revert Mask's selection has run (the cut-out is reverted then), or was discarded.
    connect(engineThread_, &VardekThread::commandFinished, this,
            [this](VardekCommand* command) { revertSelectionEnded(command, true); });
    connect(engineThread_, &VardekThread::commandDiscarded, this,
            [this](VardekCommand* command) { revertSelectionEnded(command, false); });
}

void ZtMainWindow::removeKeyAndDocumentHooks() {
    GmTool::setTemporaryToolHook({});
    setReceivedImageHandler({});
}
