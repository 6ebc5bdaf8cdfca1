/*
 * Copies the patch's mask when built, turns it into the engine's selection rectangle in prepare,
 * then has the engine put the protection mark on the unassigned pixels inside it; finished reports
 * the result and refreshes the statuses.
 */
#include "engine_bridge/vk_cmd_protect.h"

#include "engine_bridge/command_support.h"
#include "model/gm_model.h"
#include "model/gm_region.h"
#include "model/gm_status_array.h"
#include "model/shape.h"

VkCmdProtect::VkCmdProtect(GmModel* model, GmRegion* patch)
    : VardekCommand(model, tr("Protecting Patch...", "[zt3]")), patch_(patch) {
    if (patch) copyAreaOf(patch->shape(), &mask_);
}

GmRegion* VkCmdProtect::patch() const {
    return patch_;
}

bool VkCmdProtect::prepare() {
    if (!model() || model() != GmModel::instance()) return false;
    // A patch deleted meanwhile must not leave protection behind.
    if (!patch_) return false;
    session_ = model()->imageSession();
    statusImage_ = model()->statusArray()->engineImage();
    selection_ = command_support::maskRectOf(mask_);
    return session_ && statusImage_ && !mask_.isNull();
}

void VkCmdProtect::execute() {
    // Only pixels still unassigned change, with exact scope and zero strength, so keep or delete
    // marks under the patch stay as they were.
    result_ = VkSelect(session_, statusImage_, &selection_, VkStatusPatchProtection,
                       VkStatusUnassigned, VkScopeExact, 0.0f, vardekProgressCallback);
}

void VkCmdProtect::finished() {
    checkResult(result_);
    command_support::refreshStatuses(model());
}
