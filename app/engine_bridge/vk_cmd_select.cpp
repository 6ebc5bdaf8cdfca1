/*
 * Runs one engine selection over a patch's area, a brush stroke, a forced edge or the whole image.
 * The constructors copy the mask and take the target's segmentation record and blend width;
 * prepare picks the engine session and the rectangle handed over; execute chains the engine calls,
 * each only after the one before succeeded; finished reports the result and refreshes the
 * statuses.
 */
#include "engine_bridge/vk_cmd_select.h"

#include "engine_bridge/command_support.h"
#include "files/main_window_hooks.h"
#include "model/brushing.h"
#include "model/forced_edge.h"
#include "model/gm_brushing.h"
#include "model/gm_model.h"
#include "model/gm_region.h"
#include "model/gm_status_array.h"
#include "model/segmentation_stuff.h"
#include "model/tool_hooks.h"

#include <QBrush>
#include <QPen>

#include <new>

namespace {

// The engine's own rule for whether a session can select by regions.
bool engineHasSegmentation(const VkSession* session) {
    return session && session->analysed != 0;
}

} // namespace

VkCmdSelect::VkCmdSelect(GmModel* model, const QString& description, Target target, int fromStatus,
                         int toStatus, int scope)
    : VardekCommand(model, description), target_(target), from_(fromStatus), to_(toStatus),
      scope_(scope), strength_(float(brushStrength())) {}

// Without a patch the command targets the whole session, so it needs no record and no mask.
VkCmdSelect::VkCmdSelect(GmModel* model, GmRegion* patch, int fromStatus, int toStatus, int)
    : VkCmdSelect(model, tr("Making Selection..."), patch ? Patch : WholeImage, fromStatus,
                  toStatus, VkScopeExact) {
    patch_ = patch;
    if (!patch) return;
    record_ = &patch->smeg();
    copyAreaOf(patch->shape(), &mask_);
}

VkCmdSelect::VkCmdSelect(GmModel* model, GmBrushing* stroke, int fromStatus, int toStatus,
                         int scope, int skipAutoComplex)
    : VkCmdSelect(model, tr("Brushing..."), Stroke, fromStatus, toStatus, scope) {
    stroke_.reset(stroke);
    skipAutoComplex_ = skipAutoComplex != 0;
    // A stroke works in the active patch's record and blend width, or in the image's when no patch
    // is active; with no model the blend width stays -1.
    GmRegion* active = model ? model->activeRegion() : nullptr;
    patch_ = active;
    if (active) {
        record_ = &active->smeg();
        blendWidth_ = active->blendage().options().autoBlueWidthF_;
    } else if (model) {
        record_ = model->imageSmeg();
        blendWidth_ = model->imageBlendage()->options().autoBlueWidthF_;
    }
    try {
        // No memory for the rendered mask leaves it null, and prepare then refuses the command.
        if (stroke && stroke->brushing()) mask_ = stroke->brushing()->renderMask(QPen(), QBrush());
    } catch (const std::bad_alloc&) {
        noteOutOfMemory();
    }
}

VkCmdSelect::VkCmdSelect(GmModel* model, ForcedEdge* edge)
    : VkCmdSelect(model, tr("Creating Forced Edge...", "[zt3]"), Edge, VkStatusUnassigned,
                  VkStatusForcedEdge, VkScopeExact) {
    edge_ = edge;
    if (!edge || !model) return;
    // One workspace pixel wide: the painter works in image pixels.
    const QPen pen(Qt::color1, model->resolutionFactor(), Qt::SolidLine, Qt::RoundCap,
                   Qt::RoundJoin);
    copyMaskOf(edge->shape(), pen, QBrush(Qt::NoBrush), &mask_);
}

VkCmdSelect::~VkCmdSelect() = default;

GmRegion* VkCmdSelect::patch() const {
    return patch_;
}

ForcedEdge* VkCmdSelect::edge() const {
    return edge_;
}

QString VkCmdSelect::parameterText() const {
    return QString::asprintf("%p", static_cast<void*>(session_));
}

bool VkCmdSelect::prepare() {
    GmModel* model = this->model();
    if (!model || model != GmModel::instance()) return false;
    imageSession_ = model->imageSession();
    statusImage_ = model->statusArray()->engineImage();
    statusesPresent_ = model->statusArray()->statusesPresent();

    switch (target_) {
    case Stroke: {
        if (!record_) return false;
        // A checked record with an owner selects in its own sessions; with local or global scope
        // it must be analysed first, else the user gets a tip and nothing runs.
        const bool separate = record_->owner() && record_->isChecked();
        const bool byRegions = scope_ != VkScopeExact;
        if (byRegions && separate && !record_->hasSegmentation()) {
            showTip(tr("Use the <b>Apply</b> button to analyze the patch", "[tip,zt3]"));
            return false;
        }
        session_ = separate && byRegions ? record_->segmentationSession() : record_->session();
        break;
    }
    case Edge:
        if (!edge_ || mask_.isNull()) return false;
        session_ = imageSession_;
        break;
    case Patch:
        if (!patch_ || !record_) return false;
        session_ = record_->session();
        break;
    case WholeImage:
        session_ = imageSession_;
        break;
    }
    // The whole image needs no mask; every other target selects only inside its mask's rectangle.
    if (target_ == WholeImage) {
        selection_ = command_support::wholeSessionRect(session_);
    } else {
        // A shape that covers no workspace pixel selects nothing (nor does
        // one whose mask there was no memory for).
        if (mask_.isNull()) return false;
        selection_ = command_support::maskRectOf(mask_);
    }
    // True only when the target session is not the image's own, as for a separate patch; execute
    // then pulls the status image in first and pushes it back afterwards.
    inSubSession_ = session_ && session_ != imageSession_;
    return session_ && statusImage_;
}

void VkCmdSelect::execute() {
    result_ = VkOk;
    // Every later step runs only while result_ is still VkOk, so the first failure stops the chain
    // and the push is skipped.
    if (inSubSession_) result_ = VkSubSessionPull(session_, statusImage_);
    const bool protection = from_ == VkStatusPatchProtection || to_ == VkStatusPatchProtection;
    // A selection that changes marks opens its own undo group; forced edges, protection and
    // selections whose from- and to-status are the same do not.
    if (result_ == VkOk && from_ != to_ && target_ != Edge && !protection)
        result_ = VkNewUndoGroup(imageSession_);
    if (result_ == VkOk)
        result_ = VkSelect(session_, statusImage_, &selection_, uint8_t(to_), uint8_t(from_),
                           scope_, strength_, vardekProgressCallback);
    if (target_ == Stroke && result_ == VkOk && !skipAutoComplex_) {
        // statusesPresent_ was taken in prepare, before this stroke: painting keep over an image
        // that already holds delete marks runs auto complex, while keep painted where only keep
        // marks exist does not.
        const bool keepMeetsDelete = to_ == VkStatusKeep && (statusesPresent_ & VkStatusDelete);
        const bool deleteMeetsKeep = to_ == VkStatusDelete && (statusesPresent_ & VkStatusKeep);
        if (keepMeetsDelete || deleteMeetsKeep) {
            result_ = VkAutoComplex(session_, statusImage_, blendWidth_, vardekProgressCallback);
            // Without any segmentation there are no regions to blend along.
            if (!engineHasSegmentation(session_) && !engineHasSegmentation(imageSession_))
                result_ = VkOk;
        }
    }
    // Written back only on success, so a failed selection leaves the image's status image
    // untouched by the patch's session.
    if (inSubSession_ && result_ == VkOk) result_ = VkSubSessionPush(session_, statusImage_);
}

void VkCmdSelect::finished() {
    checkResult(result_);
    // The tip comes after checkResult has reported the failure, and only for a missing
    // segmentation.
    if (result_ == VkNoSegmentation)
        showTip(tr("Brushing failed because no segmentation was available. Apply some Edge "
                   "Detection options to create a segmentation",
                   "[tip]"));
    // The next selection of the edge renders its mask afresh.
    if (edge_) edge_->releaseEngineState();
    // Statuses are refreshed on every outcome, success or failure.
    command_support::refreshStatuses(model());
}
