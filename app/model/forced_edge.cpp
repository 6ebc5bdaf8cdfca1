/*
 * Keeps a forced edge's polyline and feather width, ties the edge to the model's forced-edge list
 * and active-edge slot, and turns its points into the workspace floats the engine reads. The moved
 * flag is one process-wide boolean. Every edge's shapeChanged sets it, and only
 * setForcedEdgesMoved changes it otherwise.
 */
#include "model/forced_edge.h"

#include "engine_bridge/command_support.h"
#include "engine_bridge/vk_cmd_select.h"
#include "model/gm_model.h"
#include "model/variant_values.h"

#include <QVariantMap>

namespace {

bool& movedFlag() {
    static bool moved = false;
    return moved;
}

} // namespace

// The model lists the edge from its first point on; taking it out of the list is left to the
// model's delete calls.
ForcedEdge::ForcedEdge(const QPointF& first, int featherWidth)
    : poly_(QPolygonF(QVector<QPointF>{first}), zt::Polygon::Open), width_(featherWidth) {
    GmModel::instance()->appendForcedEdge(this);
}

// A missing or non-integer width gives 3.
ForcedEdge::ForcedEdge(const QVariant& map)
    : poly_(map.toMap().value(QStringLiteral("poly_"))),
      width_(intFromVariant(map.toMap().value(QStringLiteral("width_"))).value_or(3)) {}

ForcedEdge::~ForcedEdge() = default;

std::vector<float> ForcedEdge::workspacePoints() const {
    const double factor = GmModel::instance()->resolutionFactor();
    std::vector<float> points;
    points.reserve(2 * std::size_t(poly_.points().size()));
    for (const QPointF& p : poly_.points()) {
        // Example: with factor 2 the image point (10, 7) becomes 5, 3.5.
        points.push_back(float(p.x() / factor));
        points.push_back(float(p.y() / factor));
    }
    return points;
}

void ForcedEdge::activate() {
    GmModel::instance()->setActiveForcedEdge(this);
}

void ForcedEdge::deactivate() {
    GmModel* model = GmModel::instance();
    // An edge that is not the active one leaves the active edge alone.
    if (model->activeForcedEdge() == this) model->setActiveForcedEdge(nullptr);
}

void ForcedEdge::shapeChanged() {
    setForcedEdgesMoved(true);
}

bool ForcedEdge::isActive() const {
    return GmModel::instance()->activeForcedEdge() == this;
}

void ForcedEdge::submitToEngine() {
    if (beingDrawn_) return;
    command_support::submit(new VkCmdSelect(GmModel::instance(), this));
}

QVariant ForcedEdge::toVariant() const {
    QVariantMap m;
    m.insert(QStringLiteral("type"), int(ForcedEdgeType));
    m.insert(QStringLiteral("poly_"), poly_.toVariant());
    m.insert(QStringLiteral("width_"), width_);
    return m;
}

void ForcedEdge::releaseEngineState() {
    poly_.pixelState()->clear();
}

bool ForcedEdge::forcedEdgesMoved() {
    return movedFlag();
}

void ForcedEdge::setForcedEdgesMoved(bool moved) {
    movedFlag() = moved;
}
