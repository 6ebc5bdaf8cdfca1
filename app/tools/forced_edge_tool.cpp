/*
 * The forced-edge tool builds its feather-width option row and draws one ForcedEdge at a time.
 * startTarget makes the edge with the row's current width and ties its destruction to
 * PolygonTool::abort, so an edge deleted elsewhere mid-drawing stops the drawing. finishTarget
 * either cancels a one-point outline or cuts that tie and hands the edge on to the engine and the
 * active selection. cancelTarget removes the edge through the model when the model lists it,
 * otherwise directly.
 */
#include "tools/forced_edge_tool.h"

#include "model/forced_edge.h"
#include "model/gm_model.h"
#include "model/zt_polygon.h"
#include "panels/parameter_stack.h"
#include "shell/services/whats_this_text.h"
#include "tools/tool_icons.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QSpinBox>

namespace {

// The row's key: addParameter, setParameterToolTips and the spinBox lookup in featherWidth must
// all use this same name.
const char* const kFeatherWidth = "Feather Width";
constexpr int kDefaultWidth = 3;

} // namespace

ForcedEdgeTool::ForcedEdgeTool(QActionGroup* actionGroup, QWidget* actionWidget,
                               QWidget* actionHolder, QWidget* optionsParent)
    : PolygonTool(
          QStringLiteral("Forced Edge Tool"), tr("Forced Edge Tool"), forcedEdgeToolIcon(),
          QStringLiteral("G"),
          tr("<p>Use the Forced Edge Tool to add edges to an image.</p><p>Where the object and "
             "its background are too alike for an edge to be found, click along the object's "
             "edge to draw a line, and double-click to finish it. The line then acts as an edge: "
             "a local brush does not flood across it, and the cut-out is blended across it over "
             "the <b>Feather Width</b>. The feather width applies to all forced edges.</p><p>Let "
             "the line touch other edges, so that the flooding of a local brush is "
             "contained.</p>") +
              learnMoreParagraph(QStringLiteral("4-Zeltran_Tools/Force_Edge_Tool.htm")),
          actionGroup, actionWidget, actionHolder, optionsParent) {
    // The persisting copy of the row (persist defaults to true), so the user's feather width is
    // written back from this tool only.
    const WidthOptions options = forcedEdgeWidthOptions();
    widthStack_ = options.stack;
    setOptionsWidget(options.widget);
}

// The returned widget owns the stack and has no parent; the caller takes ownership, here through
// setOptionsWidget.
ForcedEdgeTool::WidthOptions ForcedEdgeTool::forcedEdgeWidthOptions(bool persist) {
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* stack = new ParameterStack(
        ParameterStack::Horizontal,
        ParameterStack::SliderBetween | ParameterStack::SunkenSeparators, widget);
    stack->setSettingsGroup(QStringLiteral("ToolOptions/ForcedEdgeTool"));
    stack->addParameter(QString::fromLatin1(kFeatherWidth), featherLabel(), kNarrowestWidth,
                        kWidestWidth, kDefaultWidth, tr("px"), nullptr, nullptr, persist);
    stack->setParameterToolTips(QString::fromLatin1(kFeatherWidth),
                                tr("Width of feather blending across the forced edge"), QString());
    stack->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack);
    // A stretching filler keeps the row packed to the left.
    layout->addWidget(new QWidget(widget), 1);
    return {widget, stack};
}

QString ForcedEdgeTool::featherLabel() {
    return tr("Feather Width") + QStringLiteral(": ");
}

ParameterStack* ForcedEdgeTool::widthStack() const {
    return widthStack_;
}

ForcedEdge* ForcedEdgeTool::edge() const {
    return edge_;
}

int ForcedEdgeTool::featherWidth() const {
    // widthStack_ is a QPointer, so a destroyed row reads as null and the default width is used.
    QSpinBox* row =
        widthStack_ ? widthStack_->spinBox(QString::fromLatin1(kFeatherWidth)) : nullptr;
    return row ? row->value() : kDefaultWidth;
}

void ForcedEdgeTool::startTarget(const QPointF& point) {
    edge_ = new ForcedEdge(point, featherWidth());
    edge_->setBeingDrawn(true);
    connect(edge_, &QObject::destroyed, this, &PolygonTool::abort);
}

zt::Polygon* ForcedEdgeTool::currentTarget() const {
    return edge_ ? edge_->polygon() : nullptr;
}

void ForcedEdgeTool::finishTarget() {
    if (!edge_) return;
    edge_->polygon()->dropTrailingDuplicates();
    if (edge_->polygon()->points().size() <= 1) {
        cancelTarget();
        return;
    }
    ForcedEdge* edge = edge_;
    // Cut before the hand-off: a later deletion of the finished edge must not abort the tool's
    // next drawing.
    disconnect(edge, &QObject::destroyed, this, &PolygonTool::abort);
    edge_ = nullptr;
    edge->setBeingDrawn(false);
    edge->submitToEngine();
    edge->activate();
}

void ForcedEdgeTool::cancelTarget() {
    ForcedEdge* edge = edge_;
    // Cleared before the deletion, since deleting the edge emits destroyed and so runs abort while
    // edge_ would still name it.
    edge_ = nullptr;
    if (!edge) return;
    GmModel* model = GmModel::instance();
    // A listed edge goes through the model, which unlists it; an unlisted one is deleted directly.
    if (model->containsRegion(edge))
        model->deleteForcedEdge(edge);
    else
        delete edge;
}
