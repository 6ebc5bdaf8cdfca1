// A check of an XML document's shape before a tree is built of it.
//
// Qt's DOM parser descends one call per element, so a small file of a few
// hundred kilobytes that nests its elements tens of thousands deep overflows
// the stack inside the parser. The program's XML files (the control file and
// the distributor's customisation) are shallow by nature: they are first read
// with a streaming reader, which keeps no tree and nests no calls, and are
// refused when they are not well-formed or nest deeper than a small bound.
#ifndef APP_SHELL_XML_DEPTH_CHECK_H
#define APP_SHELL_XML_DEPTH_CHECK_H

#include <QByteArray>
#include <QString>

namespace xml_depth_check {

// The deepest an element may lie below the document (the root element is at
// depth 1). Far beyond what any of the program's files needs.
constexpr int kMaxDepth = 64;

// What makes a document unfit, and where; no message when it is fit.
struct Problem {
    qint64 line = 0;
    qint64 column = 0;
    QString message;

    bool found() const { return !message.isEmpty(); }
};

// Reads `xml` to its end: a problem when it is no well-formed XML document
// or an element lies deeper than `maxDepth`.
Problem inspect(const QByteArray& xml, int maxDepth = kMaxDepth);

} // namespace xml_depth_check

#endif
