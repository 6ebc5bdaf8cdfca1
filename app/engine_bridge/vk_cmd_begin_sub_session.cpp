/*
 * Opens a patch's sub-session in three steps: prepare, on the user-interface thread, takes the
 * image's session and the patch's mask; execute, on the worker, asks the engine for a sub-session
 * over that mask; finished gives the result to the patch. If the patch went meanwhile, the new
 * session is handed to another command to end. If no session opened, the patch is removed.
 */
#include "engine_bridge/vk_cmd_begin_sub_session.h"

#include "engine_bridge/command_support.h"
#include "engine_bridge/vk_cmd_end_session.h"
#include "model/gm_model.h"
#include "model/gm_region.h"
#include "model/segmentation_stuff.h"
#include "model/shape.h"
#include "shell/services/logger.h"

VkCmdBeginSubSession::VkCmdBeginSubSession(GmModel* model, GmRegion* patch, QObject* owned)
    : VardekCommand(model, tr("Beginning Sub-Session...", "[zt3]")), patch_(patch), owned_(owned) {}

VkCmdBeginSubSession::~VkCmdBeginSubSession() = default;

GmRegion* VkCmdBeginSubSession::patch() const {
    return patch_;
}

QString VkCmdBeginSubSession::parameterText() const {
    return QString::asprintf("%p", static_cast<void*>(patch_.data()));
}

bool VkCmdBeginSubSession::prepare() {
    if (!patch_ || !model()) return false;
    imageSession_ = model()->imageSession();
    if (!imageSession_) {
        logStream() << "VkCmdBeginSubSession::prepare: No VkSession!" << endLogLine;
        return false;
    }
    if (!copyAreaOf(patch_->shape(), &mask_)) return false;
    if (mask_.isNull()) {
        logStream() << "VkCmdBeginSubSession::prepare: No VkSelection!" << endLogLine;
        return false;
    }
    selection_ = command_support::maskRectOf(mask_);
    return true;
}

void VkCmdBeginSubSession::execute() {
    session_ = VkBeginSubSession(imageSession_, &selection_, 0);
}

void VkCmdBeginSubSession::finished() {
    // The patch was deleted while the engine worked, so nothing holds the new session and a
    // separate end command releases it.
    if (!patch_) {
        if (session_) command_support::submit(new VkCmdEndSession(model(), session_));
        return;
    }
    if (session_) {
        patch_->smeg().setSession(session_);
        patch_->shape()->setEdges(session_);
        emit model()->rectDirty(patch_->shape()->boundingRect(), SmallDirtyMargin,
                                KeepPatchPreview);
        return;
    }
    // The engine opened nothing, so the patch has no session and cannot stay in the document.
    patch_->smeg().setSession(nullptr);
    if (model() && model()->containsRegion(patch_)) model()->deleteRegion(patch_);
}
