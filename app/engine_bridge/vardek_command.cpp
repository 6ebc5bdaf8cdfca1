/*
 * Supplies the defaults every engine command inherits (cancellable, counted as a change, no
 * undo-count refresh, empty parameters, a prepare that succeeds) and turns engine results into
 * either an out-of-memory mark or a thrown Error. The mask helpers catch failed allocations, so a
 * shape too big for memory marks the command instead of unwinding the thread.
 */
#include "engine_bridge/vardek_command.h"

#include "model/shape.h"
#include "vardek.h"

#include <QBrush>
#include <QImage>
#include <QPen>

#include <new>

VardekCommand::VardekCommand(GmModel* model, const QString& description)
    : model_(model), description_(description) {}

VardekCommand::~VardekCommand() = default;

QString VardekCommand::description() const {
    return description_;
}

QString VardekCommand::parameterText() const {
    return QString();
}

bool VardekCommand::prepare() {
    return true;
}

void VardekCommand::finished() {}

void VardekCommand::discarded() {}

bool VardekCommand::isCancellable() const {
    return true;
}

bool VardekCommand::countsAsChange() const {
    return true;
}

bool VardekCommand::refreshesUndoCount() const {
    return false;
}

void VardekCommand::checkResult(int code) {
    // The throwing cases escape from finished(), where the thread catches Error.
    switch (code) {
    case VkOutOfMemory:
        noteOutOfMemory();
        return;
    case VkUndoOutOfMemory:
        throw Error{code, tr("Out of memory", "description of Vardek Library error")};
    case VkEngineFailed:
        throw Error{code, tr("Vardek library fault", "description of Vardek Library error")};
    default:
        return;
    }
}

bool VardekCommand::copyMaskOf(Shape* shape, const QPen& pen, const QBrush& brush, QImage* to) {
    try {
        // A null mask leaves *to as it was and still returns true, so an empty result means no
        // pixel, not failure.
        if (const QImage* mask = shape->maskOrThrow(pen, brush)) *to = *mask;
        return true;
    } catch (const std::bad_alloc&) {
        noteOutOfMemory();
        return false;
    }
}

bool VardekCommand::copyAreaOf(Shape* shape, QImage* to) {
    // With no pen, only the fill is drawn, in color1.
    return copyMaskOf(shape, QPen(Qt::NoPen), QBrush(Qt::color1), to);
}
