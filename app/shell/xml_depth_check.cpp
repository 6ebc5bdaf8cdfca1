/*
 * Reads the document once with a streaming reader, counting open elements, and reports the first
 * start tag nested too deep or else any parse error, with the reader's position.
 */
#include "shell/xml_depth_check.h"

#include <QXmlStreamReader>

namespace xml_depth_check {

Problem inspect(const QByteArray& xml, int maxDepth) {
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // With maxDepth 2, <a><b><c> stops at <c>, depth 3.
            if (++depth > maxDepth)
                return {reader.lineNumber(), reader.columnNumber(),
                        QStringLiteral("elements nest more than %1 deep").arg(maxDepth)};
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (reader.hasError())
        return {reader.lineNumber(), reader.columnNumber(), reader.errorString()};
    return {};
}

} // namespace xml_depth_check
