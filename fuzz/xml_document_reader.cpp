// libFuzzer target: every input is read as an XML document by the XML wrapper and asked for
// nodes and values with a few XPath queries; a document that reads prints a text that reads
// again to the same text.
#include "Keel/Exception.h"
#include "Keel/XmlDocument.h"
#include "Keel/XmlNode.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

namespace {

volatile qsizetype sink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const Common::XmlDocument document = Common::XmlDocument::loadFromString(text);
        for (const char* xpath : {"/*", "//*[@name]", "//text()", "/*/*[1]/@*"}) {
            for (const Common::XmlNode& node : document.selectNodeList(QString::fromLatin1(xpath))) {
                sink = sink + node.getNodeName().size() + qsizetype(node.getAllAttributeNames().size());
                if (const auto value = node.getValue())
                    sink = sink + value->size();
            }
            if (const auto value = Common::XmlDocument::getValueFrom(text, QString::fromLatin1(xpath)))
                sink = sink + value->size();
        }
        if (document.isValid()) {
            const QString printed = document.toString();
            if (Common::XmlDocument::loadFromString(printed).toString() != printed)
                std::abort();
        }
    } catch (const RTE::Exception&) {
    }
    return 0;
}
