#pragma once

#include <QByteArray>

namespace NestedXml {

// An XML text whose elements nest `levels` deep, the document element `root` counted as the first:
// <root><a><a>…</a></a></root>, with `inner` inside the deepest element.
inline QByteArray Text(int levels, const QByteArray& root = "root", const QByteArray& inner = QByteArray())
{
    const int below = levels - 1;
    QByteArray text;
    text.reserve(qsizetype(levels) * 7 + root.size() * 2 + inner.size() + 5);
    text += '<' + root + '>';
    for (int i = 0; i < below; ++i)
        text += "<a>";
    text += inner;
    for (int i = 0; i < below; ++i)
        text += "</a>";
    text += "</" + root + '>';
    return text;
}

} // namespace NestedXml
