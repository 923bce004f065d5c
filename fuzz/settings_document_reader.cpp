// libFuzzer target: every input is read as a settings document. Each node down the tree is read
// in every settings form of Qt's value types (the variant form hands its bytes to Qt's stream
// loader), as a linear scale and as plain values. What the document holds is written again: its
// text, read once more, gives the same text.
#include "Keel/SettingsQtForms.h"
#include "Keel/SettingsStringBasedDocument.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

volatile std::size_t sink;

template <class T>
void ReadAs(const Storage::Settings& node)
{
    T value{};
    Storage::DeserializeFrom(node, value);
}

void ReadForms(const Storage::Settings& node)
{
    ReadAs<QByteArray>(node);
    ReadAs<QChar>(node);
    ReadAs<QDateTime>(node);
    ReadAs<QFileInfo>(node);
    ReadAs<QLine>(node);
    ReadAs<QLineF>(node);
    ReadAs<QPoint>(node);
    ReadAs<QPointF>(node);
    ReadAs<QRect>(node);
    ReadAs<QRectF>(node);
    ReadAs<QSize>(node);
    ReadAs<QSizeF>(node);
    ReadAs<QString>(node);
    ReadAs<QUuid>(node);
    ReadAs<QStringList>(node);
    QVariant variant;
    Storage::DeserializeFrom(node, variant);
    sink = sink + variant.toString().size();
    Mv::LinearScale scale;
    Storage::DeserializeFrom(node, scale);
}

void Walk(const Storage::Settings& node, int depth)
{
    ReadForms(node);
    if (depth > 8)
        return;
    for (const QString& name : node.GetChildrenNames()) {
        try {
            sink = sink + node.Get(name, 0) + node.Get(name, QString()).size() + node.Get(name, 0ull);
            node.Get(name, 0.0);
            node.Get(name, false);
            node.GetClass(name);
            if (node.IsCollection(name)) {
                const unsigned long long count = node.Count(name);
                for (unsigned long long i = 0; i < count && i < 64; ++i)
                    if (const auto item = node.GetCollectionNode(name, i))
                        Walk(*item, depth + 1);
            } else if (const auto child = node.GetNode(name)) {
                Walk(*child, depth + 1);
            }
        } catch (const std::exception&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Storage::SettingsStringBasedDocument document(text);
    Walk(document, 0);
    const QString written = document.GetContent();
    if (Storage::SettingsStringBasedDocument(written).GetContent() != written)
        std::abort();
    return 0;
}
