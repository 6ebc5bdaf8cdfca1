/*
 * Lets the user pick and reshape patches and forced edges. A press hit-tests every target,
 * activates the one hit and starts a drag of its shape, or deselects everything when nothing is
 * hit. Moves drag the shape, and a release or a missed release ends the drag; dragging_, grabbed_
 * and hit_ carry the drag between these calls. The options strip borrows the forced-edge tool's
 * width row to show and set the active edge's feather width. When the tool is left, any moved
 * forced edges are resubmitted once.
 */
#include "tools/arrow_tool.h"

#include "model/arrow_target.h"
#include "model/forced_edge.h"
#include "model/gm_model.h"
#include "model/gm_region.h"
#include "model/shape.h"
#include "panels/parameter_stack.h"
#include "shell/services/whats_this_text.h"
#include "tools/forced_edge_tool.h"
#include "tools/view_tool_icons.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSpinBox>

#include <algorithm>

namespace {

// Names the width row in the parameter stack; the connect, the spin-box lookup and the range
// change all find the row by this same string.
const char* const kFeatherWidth = "Feather Width";

// The active patch takes precedence over the active forced edge; the result is null when neither
// is active.
ArrowTarget* activeTarget() {
    GmModel* model = GmModel::instance();
    if (GmRegion* patch = model->activeRegion()) return patch;
    return model->activeForcedEdge();
}

// The target is filled in only on a real hit, so a miss carries no target.
ShapeHit hitOf(ArrowTarget* target, const QPointF& point) {
    ShapeHit hit = target->shape()->hitTest(point);
    if (hit.kind != ShapeHit::None) hit.target = target;
    return hit;
}

// Vertices and edges are handles; any other non-None kind counts as a hit inside the shape.
bool isHandle(const ShapeHit& hit) {
    return hit.kind == ShapeHit::Vertex || hit.kind == ShapeHit::Edge;
}

// Clears both kinds of selection, so after an empty click neither a patch nor a forced edge stays
// active.
void deselectAll() {
    GmModel* model = GmModel::instance();
    model->setActiveRegion(nullptr, 1);
    model->setActiveForcedEdge(nullptr);
}

} // namespace

ArrowTool::ArrowTool(QActionGroup* actionGroup, QWidget* actionWidget, QWidget* optionsParent)
    : GmTool(QStringLiteral("Select Tool"), tr("Select Tool"), arrowToolIcon(), tr("A"), QString(),
             actionGroup, actionWidget, nullptr, optionsParent) {
    setWhatsThisText(tr("<p>Use to select and activate objects such as ") +
                     tr("<b>Patches</b> and ") + tr("<b>Forced Edges</b> within an image.</p>") +
                     learnMoreParagraph(QStringLiteral("4-Zeltran_Tools/About_Zeltran_Tools.htm")));
    // The option itself is the forced-edge tool's: this copy only shows and
    // sets the active edge's width, and never writes the setting.
    const ForcedEdgeTool::WidthOptions options =
        ForcedEdgeTool::forcedEdgeWidthOptions(/*persist=*/false);
    widthStack_ = options.stack;
    // Connected by the SLOT string, so forcedEdgeWidthChangedSlot must stay declared as a slot
    // with an int argument.
    widthStack_->connectParameter(QString::fromLatin1(kFeatherWidth), this,
                                  SLOT(forcedEdgeWidthChangedSlot(int)));
    setOptionsWidget(options.widget);
    // Runs before the tool is current, so the page starts hidden when no edge is active.
    syncForcedEdgeOptions();
    setArrowTool(this);
}

ArrowTool::~ArrowTool() = default;

// Precedence: the active target's handle first, then the first handle of any other target, then
// the active target's interior, then the last interior hit among the others. Example: a point
// inside the active patch and on another patch's vertex selects that vertex. A point inside both
// shapes, with no handle under it, stays with the active patch.
ShapeHit ArrowTool::hitTestTargets(const QPointF& point) const {
    ArrowTarget* const active = activeTarget();
    const ShapeHit activeHit = active ? hitOf(active, point) : ShapeHit();
    // The handles of the active object always win.
    if (isHandle(activeHit)) return activeHit;

    ShapeHit inside;
    for (ArrowTarget* target : GmModel::instance()->allArrowTargets()) {
        if (target == active) continue;
        const ShapeHit hit = hitOf(target, point);
        if (isHandle(hit)) return hit;
        if (hit.kind != ShapeHit::None) inside = hit;
    }
    // Also returns the empty activeHit when nothing at all was hit.
    if (inside.kind == ShapeHit::None || activeHit.kind != ShapeHit::None) return activeHit;
    return inside;
}

void ArrowTool::updateCursor(const ShapeHit& hit, bool pressed) {
    // An active target shows the cursor its hit asks for; a target that is not active shows a
    // pointing hand to say it can be selected.
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (hit.kind != ShapeHit::None)
        shape = hit.target && hit.target->isActive() ? Qt::CursorShape(hit.cursor)
                                                     : Qt::PointingHandCursor;
    // An open hand closes while the button is down.
    if (shape == Qt::OpenHandCursor && pressed) shape = Qt::ClosedHandCursor;
    setCursorShape(shape);
}

void ArrowTool::setCursorShape(Qt::CursorShape shape) {
    // Emits only on a real change, so a stream of moves over one shape does not send cursorChanged
    // each time.
    if (shape == cursor_.shape()) return;
    cursor_ = QCursor(shape);
    emit GmModel::instance()->cursorChanged(&cursor_);
}

void ArrowTool::syncForcedEdgeOptions() {
    QWidget* const options = optionsWidget();
    if (!options) return;
    ForcedEdge* const edge = GmModel::instance()->activeForcedEdge();
    // The row can be edited only while a forced edge is active.
    options->setEnabled(edge != nullptr);
    // Shown only while the tool is current: the options strip shows one
    // tool's page at a time, and a page not in it yet would come up as a
    // window of its own.
    if (!edge)
        options->hide();
    else if (currentTool() == this)
        options->show();
    if (!edge || !widthStack_) return;
    QSpinBox* row = widthStack_->spinBox(QString::fromLatin1(kFeatherWidth));
    if (!row) return;
    // Showing the edge's width must not write it back: an edge from a
    // project may carry a width the row does not offer, so the row stretches
    // to hold it rather than clamp it (and goes back for the next edge).
    const int width = edge->featherWidth();
    // Holds showingEdgeWidth_ true while the range and the value change, so the valueChanged they
    // emit does not reach the edge; the flag is restored when the scope ends. Example: an edge of
    // width kNarrowestWidth − 2 widens the range's lower end to that width.
    const QScopedValueRollback<bool> showing(showingEdgeWidth_, true);
    widthStack_->setParameterRange(QString::fromLatin1(kFeatherWidth),
                                   std::min(width, int(ForcedEdgeTool::kNarrowestWidth)),
                                   std::max(width, int(ForcedEdgeTool::kWidestWidth)));
    row->setValue(width);
}

QCursor ArrowTool::cursor() const {
    return cursor_;
}

ArrowTarget* ArrowTool::dragTarget() const {
    // Null while no drag is under way, and also when grabbed_ reads null.
    return dragging_ ? grabbed_.data() : nullptr;
}

void ArrowTool::mousePress(QMouseEvent* event, const QPointF& point) {
    if (event->button() != Qt::LeftButton) return;
    // A drag whose release never came ends before a new one begins.
    if (dragging_) finishDrag(point);

    // Kept in hit_ so that drag, endDrag and the release cursor use the same handle.
    hit_ = hitTestTargets(point);
    if (hit_.kind != ShapeHit::None) {
        dragging_ = true;
        grabbed_ = hit_.target;
        if (!hit_.target->isActive()) hit_.target->activate();
        // Activation may have let go of the object after all.
        if (grabbed_)
            grabbed_->shape()->beginDrag(hit_, point);
        else
            dragging_ = false;
    } else {
        dragging_ = false;
        grabbed_ = nullptr;
        deselectAll();
    }
    syncForcedEdgeOptions();
    updateCursor(hit_, true);
}

void ArrowTool::mouseMove(QMouseEvent* event, const QPointF& point) {
    if (dragging_) {
        // No button held during a drag means the release was missed, so this move is treated as
        // the release.
        if (QGuiApplication::mouseButtons() == Qt::NoButton) {
            mouseRelease(event, point);
        } else {
            GmModel* model = GmModel::instance();
            ArrowTarget* const target = grabbed_;
            // The drag goes on only while the model still contains the target and the target stays
            // active; otherwise the drag is ended here.
            if (target && model->containsRegion(target) && target->isActive())
                target->shape()->drag(hit_, point);
            else
                finishDrag(point);
        }
        // While a drag lasts, hover cursors are not recomputed.
        if (dragging_) return;
    }
    updateCursor(hitTestTargets(point), false);
}

void ArrowTool::mouseRelease(QMouseEvent* event, const QPointF& point) {
    // A left-button release is accepted, and so is any release that leaves no button down.
    if (event->button() != Qt::LeftButton && event->buttons() != Qt::NoButton) return;
    if (!dragging_) return;
    // The closed hand goes back to the handle's own cursor.
    if (grabbed_ && grabbed_->isActive()) setCursorShape(Qt::CursorShape(hit_.cursor));
    finishDrag(point);
}

void ArrowTool::finishDrag(const QPointF& point) {
    ArrowTarget* const target = grabbed_;
    // The state is cleared before endDrag, so calls made from endDrag or shapeChanged find no drag
    // in progress.
    dragging_ = false;
    grabbed_ = nullptr;
    GmModel* model = GmModel::instance();
    // An object taken out of the model is let go as it is.
    if (!target || !model->containsRegion(target)) return;
    QPointer<ArrowTarget> guard(target);
    if (target->shape()->endDrag(hit_, point)) target->shapeChanged();
    // Stops here if the target no longer exists after shapeChanged.
    if (!guard) return;
    // Only a patch that is still active is announced as ready.
    if (GmRegion* patch = target->asRegion())
        if (patch->isActive()) model->announceActiveRegionReady(patch);
}

void ArrowTool::mouseDoubleClick(QMouseEvent* event, const QPointF&) {
    if (event->button() != Qt::LeftButton) return;
    ArrowTarget* const active = activeTarget();
    if (!active) return;
    const ImageRectF bounds = active->shape()->boundingRect();
    // Adds a 5% margin on each side. Example: 200×100 bounds give dx 10 and dy 5, so the zoom
    // rectangle is 220×110.
    const double dx = bounds.width() * 0.05, dy = bounds.height() * 0.05;
    emit zoomToRectSignal(ImageRectF(bounds.adjusted(-dx, -dy, dx, dy)));
}

int ArrowTool::targetDrawMode(const ArrowTarget* target) const {
    return target && target->isActive() ? Shape::PaintActive : Shape::PaintOtherOutline;
}

void ArrowTool::activate(GmTool*) {
    resetButtonState();
    syncForcedEdgeOptions();
}

void ArrowTool::deactivate(GmTool*) {
    // A drag still in progress is ended at its last hit point.
    if (dragging_) finishDrag(hit_.point);
    // Moved forced edges are resubmitted once, when the tool is left, rather than after every
    // drag.
    if (ForcedEdge::forcedEdgesMoved()) {
        ForcedEdge::setForcedEdgesMoved(false);
        GmModel::instance()->resubmitForcedEdges();
    }
    resetButtonState();
}

void ArrowTool::activateArrowTargetAtSlot(const ImagePointF& point) {
    // Handles and interiors count the same way here: any hit activates its target, and a miss
    // deselects both kinds.
    const ShapeHit hit = hitTestTargets(point);
    if (hit.kind != ShapeHit::None)
        hit.target->activate();
    else
        deselectAll();
    syncForcedEdgeOptions();
}

void ArrowTool::forcedEdgeWidthChangedSlot(int width) {
    // Ignores the values set while an edge's width is only being shown.
    if (showingEdgeWidth_) return;
    if (ForcedEdge* edge = GmModel::instance()->activeForcedEdge()) edge->setFeatherWidth(width);
}
