#include "model/segmentation_stuff.h"

#include "engine_bridge/vardek_thread.h"
#include "engine_bridge/vk_cmd_analyse_image.h"
#include "model/gm_model.h"
#include "model/variant_values.h"

#include <QVariantMap>

#include "vardek.h"

SegmentationStuff::SegmentationStuff(GmRegion* owner) : owner_(owner) {
    if (owner) {
        edos_.copyValues(GmModel::instance()->imageSmeg()->edos());
        edos_.revertAll();
    }
}

SegmentationStuff::SegmentationStuff(const QVariant& map, GmRegion* owner)
    : owner_(owner), edos_(map.toMap().value(QStringLiteral("edos_"))) {
    isChecked_ = boolFromVariant(map.toMap().value(QStringLiteral("isChecked_"))).value_or(false);
}

SegmentationStuff::~SegmentationStuff() = default;

QVariant SegmentationStuff::toVariant() const {
    QVariantMap m;
    m.insert(QStringLiteral("isChecked_"), isChecked_);
    m.insert(QStringLiteral("edos_"), edos_.toVariant());
    return m;
}

void SegmentationStuff::setSegmentationSession(VkSession* session) {
    segmentationSession_ = session;
    refreshSegmentationState();
}

void SegmentationStuff::refreshSegmentationState() {
    analysed_ = segmentationSession_ && segmentationSession_->analysed != 0;
}

void SegmentationStuff::setChecked(bool checked) {
    isChecked_ = checked;
    emit GmModel::instance()->smegChanged();
}

VkCmdAnalyseImage* SegmentationStuff::pendingAnalysis() const {
    return pendingAnalysis_;
}

bool SegmentationStuff::hasSegmentation() const {
    return segmentationSession_ && analysed_;
}

void SegmentationStuff::refreshEdges() {
    objectEdges_.setFromSegmentation(segmentationSession_);
    GmModel::instance()->signalDirtyImageSlot(DropPatchPreview);
}

bool SegmentationStuff::analysisRunsOrWaits() const {
    return pendingAnalysis_ && !pendingHasEnded_;
}

void SegmentationStuff::analyse(QObject* requester) {
    GmModel* model = GmModel::instance();
    // The Apply saved the applied values before changing them. While an
    // earlier Apply's analysis has not ended, though, what it saved was never
    // analysed: the values to go back to stay those from before that one.
    if (!analysisRunsOrWaits()) valuesToGoBackTo_ = edos_.savedValues();
    edos_.applyAll();
    VardekThread* thread = VardekThread::instance();
    // The analysis this one replaces is no longer the latest: dropped from
    // the queue at once, it must not put back the values just applied.
    VkCmdAnalyseImage* replaced = pendingAnalysis_;
    pendingAnalysis_ = nullptr;
    if (thread && replaced) thread->cancel(replaced);
    auto* command = new VkCmdAnalyseImage(model, owner_, this);
    pendingAnalysis_ = command;
    pendingHasEnded_ = false;
    if (!owner_) emit model->imageAnalysisHasBegun();
    if (thread)
        thread->submit(command);
    else
        command->deleteLater();
    if (requester && requester->metaObject()->indexOfSlot("setEnablednessOfButtons()") >= 0) {
        QMetaObject::invokeMethod(requester, "setEnablednessOfButtons");
        connect(command, SIGNAL(destroyed()), requester, SLOT(setEnablednessOfButtons()));
    }
    emit model->smegChanged();
}

void SegmentationStuff::analysisCompleted(const VkCmdAnalyseImage* analysis) {
    valuesToGoBackTo_ = analysis->values();
    if (analysis == pendingAnalysis_)
        pendingHasEnded_ = true;
    else if (!analysisRunsOrWaits())
        // A replaced analysis the cancel came too late for, after the latest
        // was dropped: its segmentation is the one there is.
        edos_.putBack(valuesToGoBackTo_);
}

bool SegmentationStuff::analysisNotCompleted(const VkCmdAnalyseImage* analysis) {
    if (analysis != pendingAnalysis_ || pendingHasEnded_) return false;
    pendingHasEnded_ = true;
    edos_.putBack(valuesToGoBackTo_);
    return true;
}
