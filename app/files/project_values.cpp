/*
 * Checks a project's content map before the model is given it, answering an empty string when
 * every check passes, or else the first problem as a dotted path and a reason. problem() checks
 * the resolution factor first, then the source and working images, then the status bytes against
 * the workspace those fix, then the image-wide edge-finding and blending settings, and last each
 * target in turn. All the checks share one ValueCheck, so once something has failed, the checks
 * after it record nothing.
 */
#include "files/project_values.h"

#include "files/zt_source_image.h"
#include "model/variant_values.h"
#include "shell/services/shell_functions.h"

#include <QBitmap>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QVariantList>

#include <cmath>
#include <limits>

namespace project_values {

namespace {

// Collects the first problem; later checks then do nothing.
class ValueCheck {
public:
    // A where is a dotted path built by below() and index suffixes, so a problem reads like
    // "arrowTargetList[2].GmRegion.smeg_.edos_.width_[1]: 40 is out of range".
    bool ok() const { return problem_.isEmpty(); }
    const QString& problem() const { return problem_; }
    void fail(const QString& where, const QString& what) {
        if (ok()) problem_ = where + QStringLiteral(": ") + what;
    }

    // A whole number (or a value that reads as one) within [lo, hi].
    void intIn(const QVariant& value, const QString& where, double lo, double hi) {
        bool isNumber = false;
        const double number = value.toDouble(&isNumber);
        if (!isNumber || !std::isfinite(number) || number != std::floor(number))
            fail(where, QStringLiteral("not a whole number"));
        else if (number < lo || number > hi)
            fail(where, QStringLiteral("%1 is out of range").arg(number));
    }
    // A finite number within [lo, hi].
    void numberIn(const QVariant& value, const QString& where, double lo, double hi) {
        // Unlike intIn, a value that is not finite, does not convert or is out of range gives one
        // message, which shows the value as text: 1.5 against [0, 1] fails, 0.25 passes.
        bool isNumber = false;
        const double number = value.toDouble(&isNumber);
        if (!isNumber || !std::isfinite(number) || number < lo || number > hi)
            fail(where, QStringLiteral("%1 is no number in range").arg(value.toString()));
    }
    void boolean(const QVariant& value, const QString& where) {
        if (!boolFromVariant(value)) fail(where, QStringLiteral("not a yes or no"));
    }
    // Compares the exact stored type with no conversion, so a QRect where a QRectF is required
    // fails, and so does an absent entry.
    void ofType(const QVariant& value, const QString& where, int type) {
        if (value.userType() != type) fail(where, QStringLiteral("a value of the wrong kind"));
    }

private:
    QString problem_;
};

// Extends a path by one key: below("imageSmeg_", "edos_") gives "imageSmeg_.edos_".
QString below(const QString& where, const char* key) {
    return where + QLatin1Char('.') + QLatin1String(key);
}

// A value that is not a map, or that lacks the key, answers an invalid QVariant, which the number
// and type checks refuse, so a missing submap is reported at its first required key.
QVariant entry(const QVariant& map, const char* key) {
    return map.toMap().value(QLatin1String(key));
}

// An edge-finding value: current, applied, default and saved, each in range.
void checkEdgeValue(ValueCheck& check, const QVariant& value, const QString& where, int lo,
                    int hi) {
    // A list of zero to four values passes. Each value is checked only while nothing has failed,
    // so an overlong list stops the loop before its first value.
    if (value.userType() != QMetaType::QVariantList) {
        check.fail(where, QStringLiteral("not a list of values"));
        return;
    }
    const QVariantList values = value.toList();
    if (values.size() > 4) check.fail(where, QStringLiteral("more than four values"));
    for (int i = 0; i < values.size() && check.ok(); ++i)
        check.intIn(values[i], where + QStringLiteral("[%1]").arg(i), lo, hi);
}

void checkSegmentation(ValueCheck& check, const QVariant& smeg, const QString& where) {
    check.boolean(entry(smeg, "isChecked_"), below(where, "isChecked_"));
    const QVariant edos = entry(smeg, "edos_");
    const QString at = below(where, "edos_");
    // The ranges of the edge-finding panel; the analysis computes with them.
    checkEdgeValue(check, entry(edos, "sensitivity_"), below(at, "sensitivity_"), 1, 100);
    checkEdgeValue(check, entry(edos, "width_"), below(at, "width_"), 1, 32);
    checkEdgeValue(check, entry(edos, "texture_"), below(at, "texture_"), 0, 2);
    checkEdgeValue(check, entry(edos, "contrast_"), below(at, "contrast_"), 0, 2);
    // Only wholeness is checked here: any value within int range is taken.
    check.intIn(entry(edos, "widthInImageCoords_"), below(at, "widthInImageCoords_"),
                std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

void checkColour(ValueCheck& check, const QVariant& colour, const QString& where) {
    // The colours themselves may be of any kind: one the program cannot use
    // is replaced by its default when it is read.
    check.intIn(entry(colour, "persist_"), below(where, "persist_"),
                std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

void checkBlending(ValueCheck& check, const QVariant& blendage, const QString& where) {
    const QVariant options = entry(blendage, "bos_");
    const QString at = below(where, "bos_");
    const QVariantMap m = options.toMap();
    // The panels' ranges; the blend band's width is offered up to 1.5.
    check.numberIn(m.value(QStringLiteral("autoBlueWidthF_")), below(at, "autoBlueWidthF_"), 0, 16);
    check.numberIn(m.value(QStringLiteral("blendRatioF_")), below(at, "blendRatioF_"), 0, 1);
    check.intIn(m.value(QStringLiteral("feather_")), below(at, "feather_"), 0, 1000);
    // These three must be present; the six below are checked only when their key exists, so a
    // missing one passes.
    for (const char* key : {"isPatchBlendRatioTrackingImage_", "fgChecked_", "bgChecked_"})
        check.boolean(m.value(QLatin1String(key)), below(at, key));
    // Older projects lack these; their readers take the defaults.
    for (const char* key : {"choices1F_", "choices2F_", "membrane1F_"})
        if (m.contains(QLatin1String(key)))
            check.numberIn(m.value(QLatin1String(key)), below(at, key), 0, 1);
    for (const char* key : {"isChoices_", "isMembrane_", "isUniformBg_"})
        if (m.contains(QLatin1String(key)))
            check.boolean(m.value(QLatin1String(key)), below(at, key));
    checkColour(check, m.value(QStringLiteral("fgOverride_")), below(at, "fgOverride_"));
    checkColour(check, m.value(QStringLiteral("bgOverride_")), below(at, "bgOverride_"));
}

void checkPolygon(ValueCheck& check, const QVariant& polygon, const QString& where) {
    const QVariant points = entry(polygon, "qpoly_");
    // The points are taken only after their type is confirmed, and an empty polygon is refused.
    // openness_ needs only to be a whole number in int range.
    check.ofType(points, below(where, "qpoly_"), QMetaType::QPolygonF);
    if (check.ok() && points.value<QPolygonF>().isEmpty())
        check.fail(below(where, "qpoly_"), QStringLiteral("no point"));
    check.intIn(entry(polygon, "openness_"), below(where, "openness_"),
                std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

void checkRegion(ValueCheck& check, const QVariant& target, const QString& where) {
    const QVariant region = entry(target, "GmRegion");
    const QString at = below(where, "GmRegion");
    checkSegmentation(check, entry(region, "smeg_"), below(at, "smeg_"));
    checkBlending(check, entry(region, "blendage_"), below(at, "blendage_"));
    check.boolean(entry(region, "isProtected_"), below(at, "isProtected_"));
}

void checkTarget(ValueCheck& check, const QVariant& target, const QString& where) {
    bool isNumber = false;
    // A type that does not convert to an int, including a missing one, refuses the target before
    // anything else of it is read.
    const int type = entry(target, "type").toInt(&isNumber);
    if (!isNumber) {
        check.fail(below(where, "type"), QStringLiteral("not a whole number"));
        return;
    }
    // The type decides which submaps are required. Types 0 to 2 carry a region's settings plus a
    // rectangle, a polygon or a brushing; type 3 carries only a polygon and a width; any other
    // type passes with no checks.
    switch (type) {
    case 0: {
        checkRegion(check, target, where);
        const QVariant rectangle = entry(target, "rectangle_");
        const QString at = below(where, "rectangle_");
        check.ofType(entry(rectangle, "rect_"), below(at, "rect_"), QMetaType::QRectF);
        check.ofType(entry(rectangle, "corner1_"), below(at, "corner1_"), QMetaType::QPointF);
        break;
    }
    case 1:
        checkRegion(check, target, where);
        checkPolygon(check, entry(target, "poly_"), below(where, "poly_"));
        break;
    case 2: {
        checkRegion(check, target, where);
        const QVariant brushing = entry(target, "brushing_");
        const QString at = below(where, "brushing_");
        check.ofType(entry(brushing, "Bitmap"), below(at, "Bitmap"), QMetaType::QBitmap);
        check.ofType(entry(brushing, "path_"), below(at, "path_"), qMetaTypeId<QPainterPath>());
        check.ofType(entry(brushing, "boundingReducedRect_"), below(at, "boundingReducedRect_"),
                     QMetaType::QRectF);
        check.ofType(entry(brushing, "color_"), below(at, "color_"), QMetaType::QColor);
        break;
    }
    case 3:
        checkPolygon(check, entry(target, "poly_"), below(where, "poly_"));
        check.intIn(entry(target, "width_"), below(where, "width_"), 0, 1000);
        break;
    default:
        // Skipped by the model.
        break;
    }
}

// When checkImage fails, the size stays invalid and the format stays Format8; problem() returns
// before it uses either.
struct StoredImage {
    QSize size;
    // The kind of samples: 8 bits, 16 bits of a file or 16 bits of a host
    // (ZtSourceImage's format).
    int format = ZtSourceImage::Format8;
};

// The size of an image map's pixels, which must be readable and of a
// storage and scale the program writes: a display image (8 bits), 8-bit
// samples, 16-bit samples of a file or of a host.
StoredImage checkImage(ValueCheck& check, const QVariantMap& map, const QString& where) {
    StoredImage stored;
    // A false or absent valid_ is refused as no image.
    if (!map.value(QStringLiteral("valid_")).toBool()) {
        check.fail(where, QStringLiteral("no image"));
        return stored;
    }
    bool masterRead = true, formatRead = true;
    // imageMaster_ and format_ default to the display storage and 8 bits when absent, so a map
    // lacking both is taken as a display image. A value that is present but does not convert fails
    // as a storage never written.
    const int master = map.value(QStringLiteral("imageMaster_"), int(ZtSourceImage::DisplayMaster))
                           .toInt(&masterRead);
    const int format =
        map.value(QStringLiteral("format_"), int(ZtSourceImage::Format8)).toInt(&formatRead);
    // Four pairs pass: display or 8-bit storage with the 8-bit format, and 16-bit storage with
    // either 16-bit format. Display storage with Format16, for one, fails.
    const bool written =
        masterRead && formatRead &&
        ((master == ZtSourceImage::DisplayMaster && format == ZtSourceImage::Format8) ||
         (master == ZtSourceImage::Master8 && format == ZtSourceImage::Format8) ||
         (master == ZtSourceImage::Master16 &&
          (format == ZtSourceImage::Format16 || format == ZtSourceImage::FormatHost16)));
    if (!written) {
        check.fail(where, QStringLiteral("a storage %1 with scale %2 the program never writes")
                              .arg(map.value(QStringLiteral("imageMaster_")).toString(),
                                   map.value(QStringLiteral("format_")).toString()));
        return stored;
    }
    const QVariant pixels = map.value(QStringLiteral("imageImage_"));
    // A display image keeps the default Format8, so problem() counts it as the same kind of
    // samples as an 8-bit storage.
    if (master == ZtSourceImage::DisplayMaster) {
        // The stream has decoded the display image already.
        const QImage image =
            pixels.userType() == QMetaType::QImage ? pixels.value<QImage>() : QImage();
        if (image.isNull()) check.fail(where, QStringLiteral("the image cannot be read"));
        stored.size = image.size();
        return stored;
    }
    // Samples stored as PNG bytes: only decoding them tells.
    if (pixels.userType() != QMetaType::QByteArray) {
        check.fail(where, QStringLiteral("the pixels are not stored as a file"));
        return stored;
    }
    // Building a ZtSourceImage from the whole map decodes the bytes. The size is taken from it
    // even when it is invalid, but the failure already recorded ends problem() before that size is
    // used.
    const ZtSourceImage image{QVariant(map)};
    if (!image.isValid()) check.fail(where, QStringLiteral("the pixels cannot be read"));
    stored.size = QSize(image.width(), image.height());
    stored.format = format;
    return stored;
}

// The status bytes: one for each workspace pixel, each of no class or of
// exactly one (unassigned, keep, delete, blend) with the forced-edge and
// protection bits, and the cut-out's temporary marks that loading clears.
void checkStatuses(ValueCheck& check, const QVariant& value, const QSize& workspace) {
    const QString where = QStringLiteral("statusArray_");
    const QImage statuses =
        value.userType() == QMetaType::QImage ? value.value<QImage>() : QImage();
    if (statuses.isNull()) {
        check.fail(where, QStringLiteral("no status image"));
        return;
    }
    // Depth 8 makes each byte one status. The size must equal the workspace exactly; covering it
    // is not enough.
    if (statuses.depth() != 8) {
        check.fail(where, QStringLiteral("not one byte a pixel"));
        return;
    }
    if (statuses.size() != workspace) {
        check.fail(where, QStringLiteral("%1 x %2 statuses for a workspace of %3 x %4 pixels")
                              .arg(statuses.width())
                              .arg(statuses.height())
                              .arg(workspace.width())
                              .arg(workspace.height()));
        return;
    }
    for (int y = 0; y < statuses.height(); ++y) {
        // Rows are read through their scan lines, which allows for any padding at the end of each
        // row.
        const uchar* line = statuses.constScanLine(y);
        for (int x = 0; x < statuses.width(); ++x) {
            // Only the low four bits are checked: they must be zero or a single set bit, and the
            // upper four bits may hold anything. 0x24 passes (low bits 4); 0x13 fails (low bits 3)
            // and is reported as the whole byte, 19.
            const int status = line[x] & 0x0f;
            if (status != 0 && status != 1 && status != 2 && status != 4 && status != 8) {
                check.fail(
                    where,
                    QStringLiteral("the status %1 at (%2, %3)").arg(int(line[x])).arg(x).arg(y));
                return;
            }
        }
    }
}

} // namespace

QString problem(const QVariantMap& content) {
    ValueCheck check;
    bool isNumber = false;
    const int factor = content.value(QStringLiteral("resolution_")).toInt(&isNumber);
    // The factor is checked, with an early return, before anything else, because the workspace
    // divides the source size by it: a factor of 0 never gets that far.
    if (!isNumber || (factor != 1 && factor != 2 && factor != 4 && factor != 8))
        check.fail(QStringLiteral("resolution_"),
                   QStringLiteral("the factor %1")
                       .arg(content.value(QStringLiteral("resolution_")).toString()));
    if (!check.ok()) return check.problem();

    // Each image failure returns at once, since the working image is compared with the source and
    // the workspace is computed from the source's size.
    const StoredImage source = checkImage(check, content.value(QStringLiteral("segImg_")).toMap(),
                                          QStringLiteral("segImg_"));
    if (!check.ok()) return check.problem();
    const StoredImage working = checkImage(
        check, content.value(QStringLiteral("blendImg_")).toMap(), QStringLiteral("blendImg_"));
    if (!check.ok()) return check.problem();
    // The cut-out is made from the one into the other, sample for sample:
    // a host's 16-bit samples (to 32768) among a file's (to 65535) would
    // come out as wrong as 8-bit samples among 16-bit ones.
    if (working.size != source.size || working.format != source.format)
        check.fail(QStringLiteral("blendImg_"),
                   QStringLiteral("not of the source image's size and kind of samples"));

    // The workspace: the source divided by the factor, rounded up.
    const QSize workspace(qRound(std::ceil(source.size.width() * (1.0 / factor))),
                          qRound(std::ceil(source.size.height() * (1.0 / factor))));
    // A 1001 x 600 source at factor 4 gives ceil(250.25) by ceil(150), so the status image must be
    // exactly 251 x 150.
    checkStatuses(check, content.value(QStringLiteral("statusArray_")), workspace);

    checkSegmentation(check, content.value(QStringLiteral("imageSmeg_")),
                      QStringLiteral("imageSmeg_"));
    checkBlending(check, content.value(QStringLiteral("imageBlendage_")),
                  QStringLiteral("imageBlendage_"));
    // A missing target list reads as empty and passes; the loop stops at the first refused target.
    const QVariantList targets = content.value(QStringLiteral("arrowTargetList")).toList();
    for (int i = 0; i < targets.size() && check.ok(); ++i)
        checkTarget(check, targets[i], QStringLiteral("arrowTargetList[%1]").arg(i));
    // An empty string means the content passed every check.
    return check.problem();
}

} // namespace project_values
