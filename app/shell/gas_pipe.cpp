/*
 * Loads a control file, an XML job description, and indexes its elements by id so that the input
 * and output images can be found under fixed ids and resolved against the file's folder. load
 * parses and indexes, then writes both resolved paths into one process-wide state that also owns
 * the current GasPipe; the free functions read and replace that state. Any GasPipe that loads
 * successfully sets those paths, whether or not it is the current one.
 */
#include "shell/gas_pipe.h"

#include "files/regular_file.h"
#include "shell/xml_depth_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

const char* const kInputId = "imageIn";
const char* const kOutputId = "imageOut";
const char* const kSourceAttribute = "src";

// Shared by the whole process; it owns the current control file and outlives each load.
struct ControlFileState {
    std::unique_ptr<GasPipe> current;
    QString inputPath;
    QString outputPath;
};

ControlFileState& state() {
    static ControlFileState state;
    return state;
}

} // namespace

GasPipe::GasPipe(const QString& fileName, QObject* parent)
    : QObject(parent), fileName_(fileName), document_(QStringLiteral("GasPipe")) {}

bool GasPipe::load() {
    // Only a regular file: a pipe would hold the start-up in its open.
    regular_file::File file(fileName_);
    if (!file.openForReading())
        throw QStringLiteral("Unable to open XML control file: ") + fileName_;
    const QByteArray xml = file.readAll();
    // Checked before the tree is built: a deeply nested file would end the
    // program inside the parser.
    if (xml_depth_check::inspect(xml).found()) return false;
    QDomDocument document(QStringLiteral("GasPipe"));
    // document_ and the index are replaced only after a successful parse, so a failed load keeps
    // the previous tree, index and paths.
    if (!document.setContent(xml)) return false;
    document_ = document;
    buildIndex();

    const QString src = QString::fromLatin1(kSourceAttribute);
    // A missing element or src gives an empty name, which is still passed to resolvedPath.
    state().inputPath = resolvedPath(attribute(QString::fromLatin1(kInputId), src));
    state().outputPath = resolvedPath(attribute(QString::fromLatin1(kOutputId), src));
    return true;
}

void GasPipe::buildIndex() {
    index_.clear();
    indexElement(document_.documentElement());
}

void GasPipe::indexElement(const QDomElement& element) {
    // Depth first, children in document order, so that a later element
    // replaces an earlier one with the same id.
    const QString id = QStringLiteral("id");
    if (element.hasAttribute(id)) index_.insert(element.attribute(id), element);
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        indexElement(child);
}

QDomElement GasPipe::element(const QString& id) const {
    return index_.value(id);
}

QString GasPipe::attribute(const QString& id, const QString& name) const {
    return element(id).attribute(name);
}

QString GasPipe::resolvedPath(const QString& src) const {
    return QDir(QFileInfo(fileName_).absolutePath()).filePath(src);
}

QString GasPipe::outputProblem() const {
    const QString src =
        attribute(QString::fromLatin1(kOutputId), QString::fromLatin1(kSourceAttribute));
    // A missing imageOut element lands here too, since attribute() of a null element is empty.
    if (src.isEmpty())
        return QStringLiteral(
                   "The control file %1 names no output image (the \"src\" of an element "
                   "with the id \"imageOut\")")
            .arg(fileName_);
    const QString path = resolvedPath(src);
    if (QFileInfo(path).isDir())
        return QStringLiteral("The output image %1 of the control file %2 is a folder")
            .arg(path, fileName_);
    return QString();
}

GasPipe* currentControlFile() {
    return state().current.get();
}

void setCurrentControlFile(GasPipe* controlFile) {
    // Without this check, setting the same object again would make reset delete the object it then
    // keeps.
    if (state().current.get() == controlFile) return;
    state().current.reset(controlFile);
}

QString controlFileInputPath() {
    return state().inputPath;
}

QString controlFileOutputPath() {
    return state().outputPath;
}
