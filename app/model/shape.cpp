/*
 * Renders a shape's mask and caches it in the shape's PixelState. renderMask paints the shape into
 * a one-bit bitmap over its bounding rectangle in workspace pixels, converts it to 8-bit indexed
 * and returns it with its offset, or a null image when no pixel is set. mask() and maskOrThrow
 * render only while the state holds no mask. takePixelState hands the cached state to the caller
 * and leaves an empty one. A copied shape keeps the moved flag and tolerance but starts with an
 * empty state.
 */
#include "model/shape.h"

#include "model/gm_model.h"
#include "shell/services/shell_functions.h"

#include <QBrush>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// A coordinate as a whole pixel. Projects are checked for coordinates far
// beyond any picture; held to +-2^30 here all the same, the conversion and
// the sizes computed from it stay defined whatever the value.
int wholePixel(double value) {
    constexpr double most = double(1 << 30);
    return std::isnan(value) ? 0 : int(std::clamp(value, -most, most));
}

} // namespace

Shape::Shape() : pixelState_(std::make_unique<PixelState>()) {}

Shape::Shape(const Shape& other)
    : moved_(other.moved_), pixelState_(std::make_unique<PixelState>()),
      tolerance_(other.tolerance_) {}

Shape::~Shape() = default;

void Shape::takePenWidth(double penWidth) {
    // Zero, negative or NaN widths leave the tolerance as it was; a pen width of 3 gives 1.5.
    if (penWidth > 0) tolerance_ = 0.5 * penWidth;
}

void Shape::markDirty(const QRectF& rect, DirtyHint hint) {
    emit GmModel::instance()->rectDirty(ImageRectF(rect), hint, KeepPatchPreview);
}

QImage Shape::renderMask(const QPen& pen, const QBrush& brush) {
    GmModel* const model = GmModel::instance();
    const int factor = model->resolutionFactor();
    const QImage& workspace = model->workspaceImage();

    // The bounding rectangle in workspace pixels, grown by one pixel and
    // rounded outward, within the workspace image.
    const QRectF grown = boundingRect().toWorkspace(factor).adjusted(-1, -1, 1, 1);
    const int left = wholePixel(std::floor(grown.left()));
    const int top = wholePixel(std::floor(grown.top()));
    // For a grown rectangle from (2.3, 4.0) to (10.2, 7.5) this gives left 2, top 4, width 11 - 2
    // = 9 and height 8 - 4 = 4, before clipping to the workspace.
    const QRect area = QRect(left, top, wholePixel(std::ceil(grown.right())) - left,
                             wholePixel(std::ceil(grown.bottom())) - top) &
                       workspace.rect();
    if (area.isEmpty()) return QImage();

    // A bitmap as QBitmap keeps one: colour 0 (white) outside, Qt::color1 inside.
    QImage bitmap(area.size(), QImage::Format_MonoLSB);
    if (bitmap.isNull()) throw std::bad_alloc();
    bitmap.setColorTable({QColor(Qt::color0).rgba(), QColor(Qt::color1).rgba()});
    bitmap.fill(0);
    {
        QPainter painter(&bitmap);
        painter.translate(-area.topLeft());
        // Translating first and then scaling maps an image coordinate p to p / factor -
        // area.topLeft(), so the area's top-left becomes the bitmap's origin.
        painter.scale(1.0 / factor, 1.0 / factor);
        painter.setPen(pen);
        painter.setBrush(brush);
        paint(&painter, ImageRectF::fromWorkspace(QRectF(area), factor), PaintOutline, 0, 0.0);
    }

    // The colour indices stay the same after conversion, so set pixels read as 1 and the scan
    // stops at the first one.
    QImage mask = bitmap.convertToFormat(QImage::Format_Indexed8);
    if (mask.isNull()) throw std::bad_alloc();
    bool anySet = false;
    for (int y = 0; y < mask.height() && !anySet; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < mask.width(); ++x)
            if (line[x] == 1) {
                anySet = true;
                break;
            }
    }
    // A shape that sets no pixel gets a null image, the same as one outside the workspace.
    if (!anySet) return QImage();
    mask.setOffset(area.topLeft());
    return mask;
}

void Shape::setEdges(const VkSession* session) {
    edges_.setFromSegmentation(session);
}

std::unique_ptr<PixelState> Shape::takePixelState() {
    std::unique_ptr<PixelState> old = std::move(pixelState_);
    // The old state keeps its mask and saved statuses, and the next mask() call renders afresh.
    pixelState_ = std::make_unique<PixelState>();
    return old;
}

QImage* Shape::mask(const QPen& pen, const QBrush& brush) {
    try {
        return maskOrThrow(pen, brush);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

QImage* Shape::maskOrThrow(const QPen& pen, const QBrush& brush) {
    // createMask throws std::bad_alloc on failure, and mask() turns that into a null pointer.
    if (!pixelState_->mask()) pixelState_->createMask(*this, pen, brush);
    return pixelState_->mask();
}

void snapToWorkspaceGrid(QPointF& p) {
    const int factor = GmModel::instance()->resolutionFactor();
    const QPointF workspace = dividePointF(p.x(), p.y(), factor);
    // Each coordinate comes out as a whole multiple of the resolution factor.
    p = QPointF(double(roundHalfUp(workspace.x())) * factor,
                double(roundHalfUp(workspace.y())) * factor);
}
