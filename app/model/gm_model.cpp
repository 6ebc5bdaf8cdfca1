/*
 * Holds the single model behind the editor: the source and working images, the status array, the
 * image's segmentation and blending settings, the patches and forced edges, and the patch actions.
 * Work for the engine is queued through command_support as command objects. Engine results come
 * back through methods such as sessionBegun, setStatusImage and setUndoCounts, and every change to
 * what is shown goes out as rectDirty. A session is opened only on an open engine thread:
 * openSession closes the thread and, while commands are still queued, waits for closureComplete
 * before opening again. toVariant and fromVariant carry the whole state through the project map.
 */
#include "model/gm_model.h"

#include "engine_bridge/command_support.h"
#include "engine_bridge/vardek_thread.h"
#include "engine_bridge/vk_cmd_analyse_image.h"
#include "engine_bridge/vk_cmd_auto_fill.h"
#include "engine_bridge/vk_cmd_begin_session.h"
#include "engine_bridge/vk_cmd_delete_status_image.h"
#include "engine_bridge/vk_cmd_despeckle_selection.h"
#include "engine_bridge/vk_cmd_end_session.h"
#include "engine_bridge/vk_cmd_finish.h"
#include "engine_bridge/vk_cmd_generate_mask.h"
#include "engine_bridge/vk_cmd_init.h"
#include "engine_bridge/vk_cmd_new_status_image.h"
#include "engine_bridge/vk_cmd_protect.h"
#include "engine_bridge/vk_cmd_select.h"
#include "files/main_window_hooks.h"
#include "files/zt_source_image.h"
#include "model/arrow_target.h"
#include "model/blending_stuff.h"
#include "model/brushing.h"
#include "model/forced_edge.h"
#include "model/gm_region.h"
#include "model/gm_status_array.h"
#include "model/segmentation_stuff.h"
#include "model/tool_hooks.h"
#include "model/variant_values.h"
#include "model/view_hooks.h"
#include "model/zt_app_prefs.h"
#include "model/zt_rectangle.h"
#include "shell/services/logger.h"
#include "shell/services/prompt_service.h"

#include <QAction>
#include <QDataStream>
#include <QIcon>
#include <QKeySequence>
#include <QMap>
#include <QPolygonF>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Above this many pixels the workspace is reduced (chooseResolution).
constexpr quint64 kWorkspacePixelLimit = 4000000;
// The largest resolution factor chooseResolution reaches.
constexpr int kLargestFactor = 8;

bool persistOptions() {
    // Without preferences the options are not persisted.
    return ZtAppPrefs::instance() && ZtAppPrefs::instance()->persistOptions();
}

bool isFactor(int factor) {
    // Workspace reduction uses only the powers of two from 1 to 8; any other factor is refused.
    return factor == 1 || factor == 2 || factor == 4 || factor == 8;
}

ImageRectF boundsOf(ArrowTarget* target) {
    if (!target || !target->shape()) return ImageRectF::empty();
    return target->shape()->boundingRect();
}

bool hasArea(const QRectF& r) {
    return r.width() > 0 && r.height() > 0;
}

} // namespace

GmModel* GmModel::instance() {
    // Never deleted: objects destroyed late at exit (strokes, patches) still
    // tell the model what to repaint.
    static GmModel* const model = new GmModel;
    return model;
}

GmModel::GmModel()
    : statusArray_(new GmStatusArray(this)), imageBlendage_(new BlendingStuff),
      imageSmeg_(new SegmentationStuff(nullptr)) {
    // Registered by name so these types can travel through queued signal connections.
    qRegisterMetaType<ImageRectF>("ImageRectF");
    qRegisterMetaType<DirtyHint>("DirtyHint");
    qRegisterMetaType<PatchPreviewWanted>("PatchPreviewWanted");
    qRegisterMetaType<SegmentationStuff*>("SegmentationStuff");
    qRegisterMetaType<uint32_t>("uint32_t");
    imageSmeg_->setParent(this);
    createActions();
    // The cut-out inputs as they stand at construction are the first baseline takeUncountedChange
    // compares against.
    countedInputs_ = cutoutInputs();
    VardekThread::setUncountedChangeCheck([this] { return takeUncountedChange(); });
}

void GmModel::createActions() {
    const auto make = [this](const QString& text, void (GmModel::*slot)()) {
        auto* action = new QAction(text, this);
        // Every action starts disabled; updatePatchActions and setActiveForcedEdge enable them as
        // a patch or edge becomes active.
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    deletePatchAction_ = make(tr("Delete Patch"), &GmModel::deleteActiveRegionSlot);
    deleteForcedEdgeAction_ = make(tr("Delete Forced Edge"), &GmModel::deleteActiveForcedEdgeSlot);
    eraseMaskAction_ = make(tr("Erase Mask in Patch"), &GmModel::clearMaskInActiveRegionSlot);
    protectPatchAction_ = make(tr("Protect Patch"), &GmModel::protectActiveRegionSlot);
    protectPatchAction_->setCheckable(true);
    autoFillKeepAction_ = make(tr("Auto-Fill Patch with &Keep"), &GmModel::autoFillWithKeepSlot);
    autoFillDeleteAction_ =
        make(tr("Auto-Fill Patch with &Delete"), &GmModel::autoFillWithDeleteSlot);
    previewAction_ = make(tr("Preview Cut-out in Patch"), &GmModel::testRenderActiveRegionSlot);
    previewAction_->setIcon(QIcon(QStringLiteral(":images/tool_mark_preview.png")));
}

// ---------------------------------------------------------------------------
// Images and sessions
// ---------------------------------------------------------------------------

const QImage& GmModel::workspaceImage() {
    // A static empty image, so a reference can be returned without a source image.
    static const QImage none;
    if (!sourceImage_) return none;
    return sourceImage_->image(resolutionFactor_);
}

VkImage GmModel::workspaceEngineView() {
    // A zero-sized view with no pixels stands for no workspace.
    if (!sourceImage_) return VkImage{0, 0, 0, 0, nullptr};
    // The working copy is brought up to the current factor before its view is read.
    sourceImage_->updateWorkingImage(resolutionFactor_);
    const PixelView8& view = sourceImage_->workspaceView();
    if (view.isEmpty()) return VkImage{0, 0, 0, 0, nullptr};
    return VkImage{view.width, view.height, view.rowBytes, VkKindRgba8, view.pixels};
}

ImageRectF GmModel::imageRect() const {
    if (!sourceImage_) return ImageRectF::empty();
    return ImageRectF(0, 0, sourceImage_->width(), sourceImage_->height());
}

void GmModel::setSourceImage(ZtSourceImage* image) {
    sourceImage_ = image;
}

void GmModel::setWorkingImage(ZtSourceImage* image) {
    workingImage_ = image;
}

bool GmModel::setImages(int preservation, int sessionState, ZtSourceImage* source,
                        ZtSourceImage* working) {
    // The session state is recorded even when the images are refused below.
    sessionState_ = sessionState;
    ZtSourceImage* ownCopy = nullptr;
    // Images are taken only when none is held yet. With a source image already set, source and
    // working are ignored and the held ones are checked instead.
    if (!sourceImage_) {
        if (!source || !source->isValid()) {
            forgetImages();
            return false;
        }
        sourceImage_ = source;
        workingImage_ = working;
        // Without a working image, a copy of the source is made and owned here. If memory runs out
        // it stays null and the check below fails.
        if (!workingImage_) {
            try {
                ownCopy = new ZtSourceImage(*source);
            } catch (const std::bad_alloc&) {
                reportInternalError(tr("Opening %1").arg(source->filename()),
                                    tr("Out of memory", "description of Vardek Library error"));
            }
            workingImage_ = ownCopy;
        }
    }
    // ownCopy is non-null only when this call made it, so only that copy is deleted here.
    if (!sourceImage_ || !workingImage_ || !sourceImage_->isValid() || !workingImage_->isValid()) {
        delete ownCopy;
        forgetImages();
        return false;
    }

    // Only a new image without persisted options has its resolution chosen from its pixel count.
    if (preservation == GmSession::SettingsForNewImage && !persistOptions())
        chooseResolution(quint64(sourceImage_->width()) * quint64(sourceImage_->height()));

    // The engine init is queued before the session that needs it.
    command_support::submit(new VkCmdInit(this));
    imageSmeg_->setChecked(true);
    openSession(GmSession::SettingsPreservation(preservation));

    // Both are in workspace pixels.
    const QSize workspace = ZtSourceImage::workspaceSize(
        QSize(sourceImage_->width(), sourceImage_->height()), resolutionFactor_);
    const int shorter = std::min(workspace.width(), workspace.height());
    // Example: a 3000 x 2000 workspace gives a brush of 200 and a clean strength of 40.
    setBrushSize(shorter / 10);
    setCleanStrength(shorter / 50);
    return true;
}

void GmModel::forgetImages() {
    sourceImage_ = nullptr;
    workingImage_ = nullptr;
}

void GmModel::openSession() {
    openSession(GmSession::SettingsForNewImage);
}

void GmModel::openSession(GmSession::SettingsPreservation preservation) {
    VardekThread* thread = VardekThread::instance();
    if (!thread) {
        logStream() << "GmModel::openSession: no engine thread" << endLogLine;
        return;
    }
    if (thread->isOpen()) {
        // The preservation is kept for when the session can be reopened.
        sessionPreservation_ = preservation;
        thread->setOpen(false);
        // Running or queued commands must finish first. The wait is marked on the window, and a
        // wait already pending is replaced.
        if (thread->isBusy() || thread->queuedCount() > 0) {
            // Resumed from closureComplete once the queue has drained.
            setWindowBusy(true);
            disconnect(resumeConnection_);
            resumeConnection_ = connect(thread, &VardekThread::closureComplete, this,
                                        QOverload<>::of(&GmModel::openSession));
            return;
        }
    } else if (resumeConnection_) {
        disconnect(resumeConnection_);
        resumeConnection_ = QMetaObject::Connection();
        setWindowBusy(false);
    }

    thread->setOpen(true);
    if (!sourceImage_) return;
    // Every session that read an earlier workspace copy has ended by now.
    sourceImage_->releaseRetiredWorkspaces();
    sourceImage_->updateWorkingImage(resolutionFactor_);
    // The status image is queued before the session. Every patch, then every forced edge,
    // resubmits itself after it in list order.
    command_support::submit(new VkCmdNewStatusImage(this));
    command_support::submit(new VkCmdBeginSession(this));
    for (ArrowTarget* target : allArrowTargets())
        target->submitToEngine();
    emit tellImageChanged(sourceImage_);
}

void GmModel::sessionBegun(const VkAnalysisOptions& options, int preservation) {
    EDOs& edos = imageSmeg_->edos();
    // The engine's suggestions become the defaults, with the tolerance scaled as in
    // EDOs::setCurrentFromEngine.
    edos.sensitivity_.setDefaultValue(qRound(options.tolerance * 99.0f + 1.0f));
    edos.width_.setDefaultValue(int(options.edgeWidth));
    edos.contrast_.setDefaultValue(options.contrast);
    edos.texture_.setDefaultValue(options.texture);
    if (preservation == GmSession::SettingsForNewImage && !persistOptions())
        edos.setCurrentFromEngine(options);
    // Applying then storing makes the current values the applied and the saved ones.
    edos.applyAll();
    edos.storeAll();
    emit sessionHasBegun();
}

void GmModel::setStatusImage(VkImage* handle) {
    statusArray_->setImage(handle);
    const QImage& image = statusArray_->statusImage();
    // A null status image is announced as a null pointer.
    emit statusImageChanged(image.isNull() ? nullptr : &image);
}

void GmModel::closeSession(ZtSourceImage* source, ZtSourceImage* working) {
    // A session reopening that was still waiting for the queue is given up.
    if (resumeConnection_) {
        disconnect(resumeConnection_);
        resumeConnection_ = QMetaObject::Connection();
        setWindowBusy(false);
    }
    if (VardekThread* thread = VardekThread::instance()) thread->cancelCommandsSlot();
    // The preview rectangle, then the patches and edges, are released before the sessions are
    // dropped; resetArrowTargets also deletes patches marked to go on revert.
    clearPreviewRectangle();
    resetArrowTargets();
    VkSession* session = imageSmeg_->session();
    VkSession* segmentation = imageSmeg_->segmentationSession();
    // An end command is queued only when a session or an image is to go. A segmentation session
    // that is the image session itself is passed as null, so it is not ended twice.
    if (session || segmentation || source || working) {
        imageSmeg_->setSession(nullptr);
        imageSmeg_->setSegmentationSession(nullptr);
        imageSmeg_->refreshEdges();
        // The images go once the session that reads them has ended.
        command_support::submit(new VkCmdEndSession(
            this, session, segmentation == session ? nullptr : segmentation, source, working));
    }
    // The status image is deleted through the engine only when the engine holds one.
    if (statusArray_->engineImage()) command_support::submit(new VkCmdDeleteStatusImage(this));
}

bool GmModel::closeImage() {
    // Without an image there is nothing to close, and the call still succeeds.
    if (!sourceImage_) return true;
    // Patches and forced edges go before the session closes.
    deleteAllArrowTargets();
    if (runMode() != StandaloneMode) {
        // The host's images belong to the application.
        closeSession(nullptr, nullptr);
    } else {
        closeSession(sourceImage_, workingImage_);
        forgetImages();
    }
    // Also when the engine's start is still queued: the finish runs after it
    // and finds the engine then (without one it does nothing).
    command_support::submit(new VkCmdFinish(this));
    emit tellImageChanged(nullptr);
    sessionState_ = NoDocument;
    return true;
}

bool GmModel::isUnmodified() const {
    // Any patch or forced edge makes the document modified. Otherwise the state decides: one
    // opened from an image needs no undo or redo, and one opened from a project at most one undo
    // and no redo. Any other state counts as modified.
    if (!regions_.isEmpty() || !forcedEdges_.isEmpty()) return false;
    switch (sessionState_) {
    case NoDocument:
        return true;
    case OpenedFromImage:
        return undoCount_ == 0 && redoCount_ == 0;
    case OpenedFromProject:
        return undoCount_ <= 1 && redoCount_ == 0;
    default:
        return false;
    }
}

void GmModel::revertOutputImage() {
    // The working pixels become the source's again, and each patch's saved pixel state is dropped;
    // forced edges' states are left alone.
    if (sourceImage_ && workingImage_) workingImage_->copyPixelsFrom(*sourceImage_);
    for (ArrowTarget* target : regions_)
        if (Shape* shape = target->shape()) shape->pixelState()->clearSaved();
}

QColor GmModel::workingPixelColour(double x, double y) {
    if (!sourceImage_) return Qt::black;
    const QImage& image = workspaceImage();
    // Image coordinates become workspace pixels by division and flooring: x 5.5 at factor 2 gives
    // pixel 2. Pixels outside the workspace give black.
    const int px = int(std::floor(x / resolutionFactor_));
    const int py = int(std::floor(y / resolutionFactor_));
    if (!image.valid(px, py)) return Qt::black;
    return QColor(image.pixel(px, py));
}

// ---------------------------------------------------------------------------
// Resolution
// ---------------------------------------------------------------------------

bool GmModel::setResolutionFactor(int factor) {
    // Only stores the factor: no signal and no session change.
    if (!isFactor(factor)) return false;
    resolutionFactor_ = factor;
    return true;
}

void GmModel::chooseResolution(quint64 pixelCount) {
    const int old = resolutionFactor_;
    int factor = 1;
    // The count is divided by the factor itself. For 20,000,000 pixels the factor goes 1, 2, 4 and
    // stops at 8. For 6,000,000 it stops at 2, since 3,000,000 is within the limit.
    while (factor < kLargestFactor && pixelCount / quint64(factor) > kWorkspacePixelLimit)
        factor *= 2;
    resolutionFactor_ = factor;
    // Emitted even when the factor stays the same.
    emit resolutionChanged(old, factor);
}

void GmModel::setResolution(int factor) {
    if (!isFactor(factor)) return;
    // Without an image the factor is stored with no prompt and no signal.
    if (!sourceImage_) {
        resolutionFactor_ = factor;
        return;
    }
    const int old = resolutionFactor_;
    if (factor != old) {
        const VkPixelStatus marks = VkStatusKeep | VkStatusDelete | VkStatusBlend;
        bool go = true;
        // The user is asked only when keep, delete or blend marks are present; declining keeps the
        // old factor.
        if (statusArray_->statusesPresent() & marks)
            go = promptService()->message(
                     dialogParent(), PromptService::Kind::Question,
                     tr("Confirm change of resolution"),
                     tr("<p>When changing resolution, the image will be reverted, and masks laid "
                        "down in the workspace will be lost.</p><p>Do you wish to continue?</p>"),
                     PromptService::Yes | PromptService::No) == PromptService::Yes;
        if (go) {
            closeSession(nullptr, nullptr);
            resolutionFactor_ = factor;
            openSession(GmSession::SettingsForNewImage);
            // The brush keeps its size in image pixels: 40 workspace pixels at factor 2 become 20
            // at factor 4.
            setBrushSize(int(float(Brushing::brushSize()) * float(old) / float(factor)));
        }
    }
    // Sent for every valid factor, also when it did not change or the user declined; old and new
    // are then equal.
    emit resolutionChanged(old, resolutionFactor_);
}

// ---------------------------------------------------------------------------
// Brush strokes
// ---------------------------------------------------------------------------

void GmModel::addBrushing(GmBrushing* brushing) {
    if (brushing && !brushings_.contains(brushing)) brushings_.append(brushing);
}

void GmModel::removeBrushing(GmBrushing* brushing) {
    brushings_.removeAll(brushing);
}

// ---------------------------------------------------------------------------
// Patches and forced edges
// ---------------------------------------------------------------------------

void GmModel::appendRegion(GmRegion* region) {
    // Null targets and targets already listed are ignored, here and in addBrushing and
    // appendForcedEdge.
    if (region && !regions_.contains(region)) regions_.append(region);
}

void GmModel::appendForcedEdge(ForcedEdge* edge) {
    if (edge && !forcedEdges_.contains(edge)) forcedEdges_.append(edge);
}

void GmModel::forgetArrowTarget(ArrowTarget* target) {
    // Only unlists: the target is neither deactivated nor deleted.
    regions_.removeAll(target);
    forcedEdges_.removeAll(target);
}

QList<ArrowTarget*> GmModel::allArrowTargets() const {
    // Regions come first, then forced edges.
    return regions_ + forcedEdges_;
}

bool GmModel::containsRegion(ArrowTarget* target) const {
    return target && (regions_.contains(target) || forcedEdges_.contains(target));
}

void GmModel::dirtyBounds(const ImageRectF& oldBounds, const ImageRectF& newBounds) {
    const bool oldArea = hasArea(oldBounds), newArea = hasArea(newBounds);
    // Overlapping bounds are repainted as one united rectangle, and separate ones each on their
    // own, so the space between them is not redrawn. Example: (0, 0, 10, 10) and (5, 5, 10, 10)
    // give one rectangle (0, 0, 15, 15).
    if (oldArea && newArea && oldBounds.intersects(newBounds)) {
        emit rectDirty(ImageRectF(oldBounds.united(newBounds)), LargeDirtyMargin, KeepPatchPreview);
        return;
    }
    if (oldArea) emit rectDirty(oldBounds, LargeDirtyMargin, KeepPatchPreview);
    if (newArea) emit rectDirty(newBounds, LargeDirtyMargin, KeepPatchPreview);
}

void GmModel::setActiveRegion(GmRegion* region, int announce) {
    // A patch and a forced edge are never active together.
    if (region && activeForcedEdge_) setActiveForcedEdge(nullptr);
    GmRegion* const old = activeRegion_;
    if (region != old) {
        if (region) {
            // The active patch is drawn last.
            const int index = regions_.indexOf(region);
            if (index >= 0 && index != regions_.size() - 1)
                regions_.swapItemsAt(index, regions_.size() - 1);
        }
        activeRegion_ = region;
        emit activeRegionChanged(region);
        updatePatchActions(region);
        updateDeleteShortcuts(region);
        // The edges shown switch between the image's and the patch's.
        GmRegion* const patch = region ? region : old;
        // Only passing between no patch and a patch changes which edges are shown; going from one
        // patch to another needs no whole-image repaint here.
        if ((!region || !old) && patch && edgesShown() && patch->smeg().hasSegmentation() &&
            imageSmeg_->hasSegmentation())
            signalDirtyImageSlot(KeepPatchPreview);
        dirtyBounds(boundsOf(old), boundsOf(region));
        // A newly active patch is not announced as ready here.
        if (region) return;
    } else if (region) {
        // Activating the same patch again only re-emits the change.
        emit activeRegionChanged(region);
        return;
    }
    // Reached only when no patch ends up active.
    if (announce == 1) emit activeRegionReady(nullptr);
}

void GmModel::setActiveForcedEdge(ForcedEdge* edge) {
    // Announce 1, so clearing the patch also emits activeRegionReady with null.
    if (edge && activeRegion_) setActiveRegion(nullptr, 1);
    ForcedEdge* const old = activeForcedEdge_;
    if (edge == old) return;
    deleteForcedEdgeAction_->setEnabled(edge != nullptr);
    activeForcedEdge_ = edge;
    dirtyBounds(boundsOf(old), boundsOf(edge));
    updateDeleteShortcuts(edge);
}

void GmModel::announceActiveRegionReady(GmRegion* region) {
    emit activeRegionReady(region);
}

void GmModel::deleteRegion(GmRegion* region) {
    if (!region || !regions_.contains(region)) return;
    // Editing stops and any analysis still pending for the patch is cancelled before it leaves the
    // list.
    stopPatchEdit(region);
    if (VardekThread* thread = VardekThread::instance())
        if (region->smeg().pendingAnalysis()) thread->cancel(region->smeg().pendingAnalysis());
    regions_.removeAll(region);
    region->deactivate();
    const ImageRectF bounds = boundsOf(region);
    if (hasArea(bounds)) emit rectDirty(bounds, LargeDirtyMargin, KeepPatchPreview);
    // Deleted once its sub-session has ended.
    region->releaseEngineState(region);
}

void GmModel::deleteForcedEdge(ForcedEdge* edge) {
    if (!edge || !forcedEdges_.contains(edge)) return;
    forcedEdges_.removeAll(edge);
    edge->deactivate();
    // Its outline goes from the canvas (an edge cancelled while drawn was
    // never active, so deactivating it redraws nothing). A straight edge
    // along a row or a column has bounds of no area: the margin covers it.
    const ImageRectF bounds = boundsOf(edge);
    if (bounds.width() >= 0 && bounds.height() >= 0)
        emit rectDirty(bounds, LargeDirtyMargin, KeepPatchPreview);
    // Laying the remaining edges again is up to the caller, as deleteActiveForcedEdgeSlot does.
    delete edge;
}

void GmModel::deleteAllArrowTargets() {
    // The list is fetched anew after each deletion, since deleteRegion changes regions_. The loop
    // ends once both lists are empty.
    for (QList<ArrowTarget*> all = allArrowTargets(); !all.isEmpty(); all = allArrowTargets()) {
        ArrowTarget* target = all.first();
        if (GmRegion* region = target->asRegion()) {
            deleteRegion(region);
        } else {
            // Forced edges are unlisted and deleted without repainting their bounds.
            forcedEdges_.removeAll(target);
            target->deactivate();
            delete target;
        }
    }
}

void GmModel::resetArrowTargets() {
    // Iterates a copy of the lists, so patches deleted on the way do not disturb the loop.
    for (ArrowTarget* target : allArrowTargets()) {
        if (GmRegion* region = target->asRegion())
            region->releaseEngineState(nullptr);
        else if (ForcedEdge* edge = target->asForcedEdge())
            edge->releaseEngineState();
        if (target->removedOnRevert())
            if (GmRegion* region = target->asRegion()) deleteRegion(region);
    }
}

void GmModel::updatePatchActions(GmRegion* region) {
    // A protected patch can still be deleted and unprotected, but its mask cannot be erased or
    // auto-filled.
    const bool unprotected = region && !region->isProtected();
    deletePatchAction_->setEnabled(region != nullptr);
    protectPatchAction_->setEnabled(region != nullptr);
    protectPatchAction_->setChecked(region && region->isProtected());
    eraseMaskAction_->setEnabled(unprotected);
    autoFillKeepAction_->setEnabled(unprotected);
    autoFillDeleteAction_->setEnabled(unprotected);
    previewAction_->setEnabled(region && region->canPreview());
}

void GmModel::updateDeleteShortcuts(ArrowTarget* target) {
    if (!target) return;
    // Delete is bound to one action at a time, so the key is never ambiguous; a null target leaves
    // the bindings as they are.
    const QKeySequence deleteKey(tr("Delete"));
    if (target->asRegion()) {
        deletePatchAction_->setShortcut(deleteKey);
        deleteForcedEdgeAction_->setShortcut(QKeySequence());
    } else {
        deleteForcedEdgeAction_->setShortcut(deleteKey);
        deletePatchAction_->setShortcut(QKeySequence());
    }
}

void GmModel::reprotectAll() {
    // The whole-image selection is queued first, then a protect command for each protected patch,
    // in list order.
    command_support::submit(new VkCmdSelect(this, static_cast<GmRegion*>(nullptr),
                                            VkStatusPatchProtection, VkStatusUnassigned, 0));
    for (ArrowTarget* target : regions_) {
        GmRegion* region = target->asRegion();
        if (region && region->isProtected())
            command_support::submit(new VkCmdProtect(this, region));
    }
}

void GmModel::resubmitForcedEdges() {
    command_support::submit(new VkCmdSelect(this, static_cast<GmRegion*>(nullptr),
                                            VkStatusForcedEdge, VkStatusUnassigned, 0));
    // An edge still being drawn is not laid (see ForcedEdge::submitToEngine).
    for (ArrowTarget* target : forcedEdges_)
        if (ForcedEdge* edge = target->asForcedEdge()) edge->submitToEngine();
}

void GmModel::setPreviewRectangle(const QPointF& anchor) {
    // Any previous rectangle is repainted away and deleted before the new one, anchored at a point
    // with no size yet.
    clearPreviewRectangle();
    previewRectangle_ = new zt::Rectangle(anchor, 0);
}

void GmModel::clearPreviewRectangle() {
    if (!previewRectangle_) return;
    const ImageRectF bounds = previewRectangle_->boundingRect();
    // A rectangle with no area is deleted without a repaint.
    if (hasArea(bounds)) emit rectDirty(bounds, SmallDirtyMargin, KeepPatchPreview);
    delete previewRectangle_;
    previewRectangle_ = nullptr;
}

void GmModel::setZoomRectangle(const QPointF& anchor) {
    clearZoomRectangle();
    zoomRectangle_ = new zt::Rectangle(anchor, 0);
}

void GmModel::clearZoomRectangle() {
    if (!zoomRectangle_) return;
    const ImageRectF bounds = zoomRectangle_->boundingRect();
    if (hasArea(bounds)) emit rectDirty(bounds, SmallDirtyMargin, KeepPatchPreview);
    delete zoomRectangle_;
    zoomRectangle_ = nullptr;
}

void GmModel::cleanAllSelection(int statuses) {
    command_support::submit(new VkCmdDespeckleSelection(this, statuses));
}

void GmModel::cleanLastSelection() {
    command_support::submit(new VkCmdDespeckleSelection(this, 0));
}

void GmModel::snapshotRegionPixels(GmRegion* patch) {
    Shape* shape = patch ? patch->shape() : nullptr;
    if (!shape) return;
    PixelState* state = shape->pixelState();
    // The patch's state takes the current status image and its blending options, and every other
    // patch's state then merges from it.
    state->savemask(statusArray_->statusImage());
    state->setBlendingSnapshot(patch->blendage().options().toVariant());
    for (ArrowTarget* target : regions_)
        if (target != patch && target->shape())
            target->shape()->pixelState()->mergeSavedFrom(*state);
}

// ---------------------------------------------------------------------------
// Engine state
// ---------------------------------------------------------------------------

GmRegion* GmModel::activeRegion() const {
    return activeRegion_;
}

ForcedEdge* GmModel::activeForcedEdge() const {
    return activeForcedEdge_;
}

VkSession* GmModel::imageSession() const {
    return imageSmeg_->session();
}

void GmModel::setUndoCounts(uint32_t undos, uint32_t redos) {
    undoCount_ = undos;
    redoCount_ = redos;
    emit vkUndoStackChanged(undos, redos);
}

QMap<quintptr, QByteArray> GmModel::cutoutInputs() const {
    const auto bytesOf = [](const auto&... values) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        (void)(out << ... << values);
        return bytes;
    };
    // The image's record under 0, each patch's and finished forced edge's
    // under its address: making a patch active moves it in its list without
    // changing the cut-out.
    QMap<quintptr, QByteArray> inputs;
    inputs.insert(0, bytesOf(imageBlendage_->toVariant()));
    for (ArrowTarget* target : regions_)
        if (GmRegion* patch = target->asRegion())
            inputs.insert(quintptr(patch), bytesOf(patch->blendage().toVariant()));
    for (ForcedEdge* edge : finishedForcedEdges())
        inputs.insert(quintptr(edge),
                      bytesOf(edge->polygon()->points(), qint32(edge->featherWidth())));
    return inputs;
}

QList<ForcedEdge*> GmModel::finishedForcedEdges() const {
    QList<ForcedEdge*> edges;
    for (ArrowTarget* target : forcedEdges_)
        if (ForcedEdge* edge = target->asForcedEdge())
            if (!edge->isBeingDrawn()) edges << edge;
    return edges;
}

bool GmModel::takeUncountedChange() {
    // Compared by value, so that whatever panel, tool or pipette wrote a
    // record is seen, and a value set back as it was counts for nothing.
    // Only objects on both sides are compared: a patch or forced edge comes
    // and goes with engine commands, which count themselves.
    // Without a document there is no cut-out to go stale (the panels put
    // the stored options into the image's record when they are built).
    QMap<quintptr, QByteArray> inputs = cutoutInputs();
    bool changed = false;
    // Stops at the first difference; without a source image nothing counts as changed.
    for (auto it = inputs.cbegin(); sourceImage_ && it != inputs.cend() && !changed; ++it) {
        const auto counted = countedInputs_.constFind(it.key());
        changed = counted != countedInputs_.cend() && counted.value() != it.value();
    }
    // The baseline becomes the current inputs whether or not a change was seen, so each change is
    // reported once.
    countedInputs_ = std::move(inputs);
    return changed;
}

// ---------------------------------------------------------------------------
// Slots
// ---------------------------------------------------------------------------

void GmModel::deleteActiveRegionSlot() {
    if (activeRegion_) deleteRegion(activeRegion_);
}

void GmModel::deleteActiveForcedEdgeSlot() {
    if (!activeForcedEdge_) return;
    deleteForcedEdge(activeForcedEdge_);
    // The remaining forced edges are laid again after the deletion.
    resubmitForcedEdges();
}

void GmModel::clearMaskInActiveRegionSlot() {
    if (!activeRegion_) return;
    // The workspace tab is shown before the selection in the patch is queued.
    showViewTab(WorkspaceTabRequest);
    command_support::submit(new VkCmdSelect(this, activeRegion_.data(),
                                            VkStatusKeep | VkStatusDelete | VkStatusBlend,
                                            VkStatusUnassigned, 0));
}

void GmModel::protectActiveRegionSlot() {
    if (!activeRegion_) return;
    // Toggling protection changes which actions apply, so they are updated.
    activeRegion_->setProtected(!activeRegion_->isProtected());
    updatePatchActions(activeRegion_);
}

void GmModel::signalDirtyImageSlot(PatchPreviewWanted preview) {
    if (!sourceImage_) return;
    emit rectDirty(imageRect(), NoDirtyMargin, preview);
}

void GmModel::signalDirtyImageSlot() {
    signalDirtyImageSlot(KeepPatchPreview);
}

void GmModel::signalDirtyOutputImageSlot() {
    if (!workingImage_) return;
    // The working image is told its pixels changed before all of it is repainted and its display
    // image is sent.
    workingImage_->markPixelsChanged();
    emit rectDirty(ImageRectF(0, 0, workingImage_->width(), workingImage_->height()), NoDirtyMargin,
                   KeepPatchPreview);
    emit cutoutChanged(workingImage_->displayImage());
}

void GmModel::submitAutoFill(GmRegion* region, int boundingClass) {
    command_support::submit(new VkCmdAutoFill(this, region, boundingClass));
}

void GmModel::autoFillImageSlot() {
    // The whole image is filled with no bounding class.
    submitAutoFill(nullptr, 0);
}

void GmModel::autoFillImageWithKeepSlot() {
    submitAutoFill(nullptr, VkStatusDelete);
}

void GmModel::autoFillWithKeepSlot() {
    if (activeRegion_) submitAutoFill(activeRegion_, VkStatusDelete);
}

void GmModel::autoFillImageWithDeleteSlot() {
    submitAutoFill(nullptr, VkStatusKeep);
}

void GmModel::autoFillWithDeleteSlot() {
    if (activeRegion_) submitAutoFill(activeRegion_, VkStatusKeep);
}

void GmModel::testRenderActiveRegionSlot() {
    if (activeRegion_ && activeRegion_->canPreview()) activeRegion_->testRender();
}

void GmModel::generateMaskSlot() {
    showViewTab(CutoutTabRequest);
    command_support::submit(new VkCmdGenerateMask(this, static_cast<const ImageRectF*>(nullptr)));
}

void GmModel::dirtyRectSlot(ImageRectF r) {
    emit rectDirty(r, NoDirtyMargin, KeepPatchPreview);
}

// ---------------------------------------------------------------------------
// Project map
// ---------------------------------------------------------------------------

QVariant GmModel::toVariant() const {
    QVariantMap m;
    m.insert(QStringLiteral("segImg_"), sourceImage_ ? sourceImage_->toVariant() : QVariant());
    m.insert(QStringLiteral("blendImg_"), workingImage_ ? workingImage_->toVariant() : QVariant());
    // A copy (the engine goes on writing its own bytes), without the marks
    // of a cut-out that may be running: the engine takes no statuses with them.
    m.insert(QStringLiteral("statusArray_"), statusArray_->storedStatuses());
    m.insert(QStringLiteral("imageSmeg_"), imageSmeg_->toVariant());
    m.insert(QStringLiteral("imageBlendage_"), imageBlendage_->toVariant());
    m.insert(QStringLiteral("resolution_"), resolutionFactor_);
    QVariantList targets;
    // Targets are saved regions first, then forced edges, each by its own toVariant.
    for (ArrowTarget* target : allArrowTargets())
        targets << target->toVariant();
    m.insert(QStringLiteral("arrowTargetList"), targets);
    return m;
}

void GmModel::fromVariant(const QVariant& map) {
    const QVariantMap m = map.toMap();
    const int old = resolutionFactor_;
    // A missing resolution keeps the current factor and an invalid one is ignored; only a real
    // change is signalled.
    const int factor = intFromVariant(m.value(QStringLiteral("resolution_"))).value_or(old);
    if (isFactor(factor) && factor != old) {
        resolutionFactor_ = factor;
        emit resolutionChanged(old, factor);
    }

    ZtSourceImage* source = nullptr;
    ZtSourceImage* working = nullptr;
    // Only standalone runs take the images from the map; otherwise the host's images stay.
    if (runMode() == StandaloneMode) {
        source = new ZtSourceImage(m.value(QStringLiteral("segImg_")));
        working = new ZtSourceImage(m.value(QStringLiteral("blendImg_")));
        sourceImage_ = source;
        workingImage_ = working;
    }

    statusArray_->setLoadedImage(m.value(QStringLiteral("statusArray_")).value<QImage>());
    // Loaded statuses are pushed only when an engine status image exists.
    if (statusArray_->engineImage()) statusArray_->pushLoadedStatuses();

    // The old settings are deleted and rebuilt from the map. The segmentation object is parented
    // to the model; the blending object is not.
    delete imageSmeg_;
    imageSmeg_ = new SegmentationStuff(m.value(QStringLiteral("imageSmeg_")), nullptr);
    imageSmeg_->setParent(this);
    delete imageBlendage_;
    imageBlendage_ = new BlendingStuff(m.value(QStringLiteral("imageBlendage_")), nullptr);

    for (const QVariant& entry : m.value(QStringLiteral("arrowTargetList")).toList()) {
        // Unreadable entries are skipped, and the rest are listed by kind.
        ArrowTarget* target = ArrowTarget::createFromVariant(entry);
        if (!target) continue;
        if (GmRegion* region = target->asRegion())
            appendRegion(region);
        else if (ForcedEdge* edge = target->asForcedEdge())
            appendForcedEdge(edge);
    }

    // KeepSettings opens the session with the loaded settings, and the null arguments leave the
    // images set above in use. Images made here are deleted if they are refused.
    if (!setImages(GmSession::KeepSettings, OpenedFromProject, nullptr, nullptr)) {
        delete source;
        delete working;
    }
}
