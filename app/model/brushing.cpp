/*
 * Keeps a brush stroke both as a one-bit picture over the workspace and as a Shape. startAt and
 * lineTo paint pieces through paintBrushSegment, grow reducedBounds_ by what each piece covered,
 * and ask the model to repaint only the workspace pixels that changed. setStraightEnd only moves
 * the pending end and repaints around it. The bounds are kept in workspace pixels and turned into
 * image pixels through the model's current resolution factor wherever the Shape side answers.
 * toVariant and the map constructor store the picture inverted and read it back the same way.
 */
#include "model/brushing.h"

#include "model/brush_footprint.h"
#include "model/gm_model.h"
#include "model/rect_intervals.h"
#include "model/row_bands.h"
#include "shell/services/shell_functions.h"

#include <QBitmap>
#include <QPainter>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// One hook shared by every stroke, held in a function-local static so it exists before its first
// use; empty until setBrushSizeHook installs one.
std::function<int()>& brushSizeHook() {
    static std::function<int()> hook;
    return hook;
}

int resolutionFactor() {
    return GmModel::instance()->resolutionFactor();
}

// A zero or negative width or height counts as no area, so (0, 0, 0, 0) stands for nothing
// painted.
bool hasArea(const QRectF& rect) {
    return rect.width() > 0 && rect.height() > 0;
}

// A coordinate as a whole pixel. Projects are checked for coordinates far
// beyond any picture; held to +-2^30 here all the same, the conversion and
// the sizes computed from it stay defined whatever the value.
int wholePixel(double value) {
    constexpr double most = double(1 << 30);
    return std::isnan(value) ? 0 : int(std::clamp(value, -most, most));
}

// The rectangle rounded outward to whole pixels.
QRect outward(const QRectF& rect) {
    // Example: (1.5, 2.2) with width 3 and height 1 has its right edge at 4.5 and its bottom at
    // 3.2, so it rounds to left 1, top 2, width 4, height 2.
    const int left = wholePixel(std::floor(rect.left())), top = wholePixel(std::floor(rect.top()));
    return QRect(left, top, wholePixel(std::ceil(rect.right())) - left,
                 wholePixel(std::ceil(rect.bottom())) - top);
}

} // namespace

// Without a workspace image the stroke stays a null QImage, and contains and renderMask then find
// nothing. fill(0) is needed because a new QImage's bytes are not initialised; index 0 is
// transparent in the colour table.
Brushing::Brushing(const QColor& colour) : colour_(colour) {
    const QImage& workspace = GmModel::instance()->workspaceImage();
    if (!workspace.isNull()) {
        QImage::operator=(QImage(workspace.size(), QImage::Format_Mono));
        setColourTable();
        fill(0);
    }
}

// Missing keys give a null picture, an empty path, (0, 0, 0, 0) bounds and an invalid colour. The
// colour is read before the table is built from it, and a null picture gets no table.
Brushing::Brushing(const QVariant& map) {
    const QVariantMap values = map.toMap();
    const QImage stored = values.value(QStringLiteral("Bitmap")).value<QBitmap>().toImage();
    if (!stored.isNull()) {
        // The stored bitmap holds the picture's pixels inverted (see toVariant).
        QImage picture = stored.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        picture.invertPixels();
        QImage::operator=(picture);
    }
    path_ = values.value(QStringLiteral("path_")).value<QPainterPath>();
    reducedBounds_ = values.value(QStringLiteral("boundingReducedRect_")).toRectF();
    colour_ = values.value(QStringLiteral("color_")).value<QColor>();
    if (!isNull()) setColourTable();
}

Brushing::Brushing(const Brushing& other)
    : QImage(other), Shape(other), path_(other.path_), reducedBounds_(other.reducedBounds_),
      anchor_(other.anchor_), current_(other.current_), colour_(other.colour_) {}

// The bounds are read in image pixels through the current factor; a stroke that painted nothing
// sends no repaint.
Brushing::~Brushing() {
    const ImageRectF bounds = boundingRect();
    if (bounds.hasArea())
        emit GmModel::instance()->rectDirty(bounds, NoDirtyMargin, KeepPatchPreview);
}

void Brushing::setColourTable() {
    setColorTable({qRgba(0, 0, 0, 0), colour_.rgba()});
}

// The copy is inverted, not the picture itself, so saving leaves the stroke as it is.
QVariant Brushing::toVariant() const {
    QVariantMap map;
    if (!isNull()) {
        QImage inverted = copy();
        inverted.invertPixels();
        map.insert(QStringLiteral("Bitmap"), QBitmap::fromImage(inverted));
    } else {
        map.insert(QStringLiteral("Bitmap"), QBitmap());
    }
    map.insert(QStringLiteral("path_"), QVariant::fromValue(path_));
    map.insert(QStringLiteral("boundingReducedRect_"), reducedBounds_);
    map.insert(QStringLiteral("color_"), colour_);
    return map;
}

int Brushing::brushSize() {
    // A hook answering 0 or less still gives a 1-pixel brush.
    const int size = brushSizeHook() ? brushSizeHook()() : 10;
    return std::max(size, 1);
}

void Brushing::setBrushSizeHook(std::function<int()> hook) {
    brushSizeHook() = std::move(hook);
}

bool Brushing::hasPendingSegment() const {
    // Anchor and end closer than 1e-12 in both coordinates count as the same point. startAt,
    // lineTo and setPicture set both to one value, so only setStraightEnd can open a segment.
    return std::abs(current_.x() - anchor_.x()) > 1e-12 ||
           std::abs(current_.y() - anchor_.y()) > 1e-12;
}

QPointF Brushing::toWorkspace(const QPointF& p) const {
    return dividePointF(p.x(), p.y(), resolutionFactor());
}

void Brushing::markWorkspaceDirty(const QRect& area) const {
    // Empty or inverted areas are dropped. The rest goes to the model in image pixels with no
    // margin, leaving patch previews as they are.
    if (area.width() > 0 && area.height() > 0)
        emit GmModel::instance()->rectDirty(
            ImageRectF::fromWorkspace(QRectF(area), resolutionFactor()), NoDirtyMargin,
            KeepPatchPreview);
}

void Brushing::markWorkspaceDirty(const RowBands& changed) const {
    // Each band is repainted on its own rather than as their union, so only the changed rows are
    // redrawn.
    for (const QRect& band : changed.bands())
        markWorkspaceDirty(band);
}

void Brushing::includeInBounds(const QRect& area) {
    if (area.isEmpty()) return;
    // A bounds rectangle without area is replaced rather than united, so the (0, 0, 0, 0) of an
    // empty stroke never pulls the bounds out to the origin.
    reducedBounds_ = hasArea(reducedBounds_) ? reducedBounds_.united(QRectF(area)) : QRectF(area);
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------

void Brushing::startAt(const QPointF& p) {
    // The path keeps image pixels and the anchor keeps workspace pixels. A segment from the anchor
    // to itself paints a single brush footprint.
    path_ = QPainterPath(p);
    anchor_ = current_ = toWorkspace(p);
    paintBrushSegment(this, anchor_, anchor_, brushSize());
    // A stroke is cleared before it is begun again; should it not be, the
    // bounds still cover what was painted before.
    const QRect square = brushSquare(anchor_, brushSize(), rect());
    includeInBounds(square);
    markWorkspaceDirty(square);
}

void Brushing::lineTo(const QPointF& p) {
    // A lineTo with no path yet begins the stroke at p instead, so the first move paints a dab.
    if (path_.elementCount() == 0) {
        startAt(p);
        return;
    }
    path_.lineTo(p);
    const QPointF q = toWorkspace(p);
    const int size = brushSize();
    // The straight segment shown with Shift held goes.
    if (hasPendingSegment())
        markWorkspaceDirty(brushSquare(anchor_, size, rect()) |
                           brushSquare(current_, size, rect()));
    RowBands changed;
    // The returned area grows the bounds, and the bands filled in here drive the repaint.
    const QRect area = paintBrushSegment(this, anchor_, q, size, &changed);
    includeInBounds(area);
    // Only what the segment added is repainted: at a high zoom the brush
    // covers the view, and its new pixels are a thin edge.
    markWorkspaceDirty(changed);
    // Both move to q, which closes any pending segment and makes q the start of the next piece.
    anchor_ = current_ = q;
}

void Brushing::setStraightEnd(const QPointF& p) {
    // The union of the three squares is their bounding rectangle, so it covers the whole old and
    // new straight line from the anchor, not only their ends.
    const QPointF old = current_;
    current_ = toWorkspace(p);
    const int size = brushSize();
    markWorkspaceDirty(brushSquare(anchor_, size, rect()) | brushSquare(current_, size, rect()) |
                       brushSquare(old, size, rect()));
}

void Brushing::clear() {
    // The path, anchor and end stay; only the pixels and bounds go, and the old bounds are
    // repainted before they are forgotten.
    if (!isNull()) fill(0);
    markWorkspaceDirty(outward(reducedBounds_));
    reducedBounds_ = QRectF();
}

void Brushing::setPicture(const QImage& picture) {
    // The old bounds are repainted before the picture is replaced, since afterwards they are no
    // longer known.
    markWorkspaceDirty(outward(reducedBounds_));
    // Mono to Mono keeps the indices whatever the colours are.
    QImage::operator=(picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither));
    if (isNull()) {
        reducedBounds_ = QRectF();
        return;
    }
    // The converted picture's own colour table is replaced by the stroke's.
    setColourTable();
    reducedBounds_ = QRectF(rect());
    // Anchor and end meet at the origin, so no straight segment is left pending.
    anchor_ = current_ = QPointF();
    markWorkspaceDirty(rect());
}

// ---------------------------------------------------------------------------
// Shape
// ---------------------------------------------------------------------------

ImageRectF Brushing::boundingRect() const {
    return ImageRectF::fromWorkspace(reducedBounds_, resolutionFactor());
}

bool Brushing::contains(const QPointF& p) const {
    // An image point outside the picture, or any point on a null picture, is not contained.
    const QPoint pixel = pixelAt(toWorkspace(p));
    return valid(pixel) && pixelIndex(pixel) == 1;
}

void Brushing::paint(QPainter* painter, const ImageRectF& clip, int mode, int useOwnColour,
                     double penWidth) {
    // The pen width is taken even when nothing is drawn.
    takePenWidth(penWidth);
    // PaintNothing, anything below it and anything above PaintActive draw nothing.
    if (mode <= PaintNothing || mode > PaintActive) return;
    const QRectF visible = clip.intersected(boundingRect());
    if (!hasArea(visible)) return;

    // An opaque stroke colour takes the pen's alpha, so a translucent pen stays translucent. A
    // stroke colour with its own alpha keeps it.
    if (useOwnColour == 1) {
        QPen pen = painter->pen();
        QColor colour = colour_;
        if (colour.alpha() == 255) colour.setAlpha(pen.color().alpha());
        pen.setColor(colour);
        painter->setPen(pen);
    }
    // An outline is asked for but none has been found, so the picture is shown instead.
    if (mode == PaintOtherOutline && edges_.isEmpty()) mode = PaintBeingDrawn;

    if (mode == PaintBeingDrawn || mode == PaintOutline) {
        const int factor = resolutionFactor();
        const QTransform world = painter->worldTransform();
        // Scaling by the factor lets the picture and the segment be drawn in workspace pixels; the
        // world transform is put back afterwards.
        painter->scale(factor, factor);
        // Only the visible part of the picture, in the painter's pen colour.
        const QRect part = outward(ImageRectF(visible).toWorkspace(factor)) & rect();
        if (!part.isEmpty()) {
            QImage shown = copy(part);
            // Only index 1 of the copy takes the pen colour; index 0 stays transparent from the
            // stroke's table.
            shown.setColor(1, painter->pen().color().rgba());
            painter->drawImage(part.topLeft(), shown);
        }
        if (hasPendingSegment()) {
            const QPen pen = painter->pen();
            // The pending segment is drawn in the stroke's own colour at brush width with round
            // caps, like the dabs that will paint it.
            painter->setPen(QPen(colour_, brushSize(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->drawLine(anchor_, current_);
            painter->setPen(pen);
        }
        painter->setWorldTransform(world);
    } else {
        edges_.draw(painter, clip);
    }
}

QImage Brushing::renderMask(const QPen& /*pen*/, const QBrush& /*brush*/) {
    // Example: bounds (2.5, 3, 4, 4) round out to (2, 3, 5, 4) and grow to (1, 2, 7, 6), then are
    // clipped to the picture.
    const QRect area = outward(reducedBounds_).adjusted(-1, -1, 1, 1) & rect();
    if (area.isEmpty()) return QImage();
    // Converting keeps each pixel's index, so the mask's 0 and 1 match the picture's.
    QImage mask = copy(area).convertToFormat(QImage::Format_Indexed8);
    if (mask.isNull()) throw std::bad_alloc();
    // The offset records where the mask sits in workspace pixels.
    mask.setOffset(area.topLeft());
    return mask;
}

void Brushing::setEdges(const VkSession* session) {
    Shape::setEdges(session);
    // Without edges the stroke keeps its painted bounds rather than vanish.
    if (edges_.hasArea())
        reducedBounds_ = ImageRectF(edges_.bounds()).toWorkspace(resolutionFactor());
}

ShapeHit Brushing::hitTest(const QPointF& p) const {
    // The bounds are grown by the tolerance on each side, so points just outside the painted area
    // can still hit an edge. Edges are tried before painted pixels.
    const double t = tolerance();
    if (!closedContains(boundingRect().adjusted(-t, -t, t, t), p)) return ShapeHit();
    const ShapeHit edge = edges_.hitTest(t, p);
    if (edge.kind != ShapeHit::None) return edge;
    if (!contains(p)) return ShapeHit();
    ShapeHit hit;
    hit.kind = ShapeHit::Inside;
    hit.point = p;
    hit.cursor = Qt::ArrowCursor;
    return hit;
}

void Brushing::beginDrag(ShapeHit& /*hit*/, const QPointF& /*p*/) {}

void Brushing::drag(ShapeHit& /*hit*/, const QPointF& /*p*/) {}

bool Brushing::endDrag(ShapeHit& /*hit*/, const QPointF& /*p*/) {
    return false;
}
