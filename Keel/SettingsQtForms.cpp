/*
 * Converts Qt value types, linear scales and string lists to settings nodes and back. A writer
 * marks the node with a class word and stores the parts under fixed keys; its reader tests that
 * class, and for several types the version, before it reads the same keys. Larger forms build on
 * smaller ones: lines on points, variants on the byte array form. Variant bytes are walked by
 * VariantStreamCheck before QDataStream may load them. Class words and keys must stay equal on
 * both sides, or the reader falls back to defaults.
 */
#include "Keel/SettingsQtForms.h"

#include "Keel/StorageErrors.h"

#include <QDataStream>
#include <QIODevice>

#include <cstddef>
#include <cstdint>

namespace Storage {

namespace {

// Used by both the writer and the reader of variants. The sizes in VariantStreamCheck belong to
// this stream version, so the two must change together.
constexpr int variantStreamVersion = 17;

// Walks the data stream of one variant, as the version above writes it, before Qt's loader reads
// it: every length and count the stream declares must be covered by the bytes that follow, so a
// broken stream cannot make the loader reserve room for what is not there. Only the kinds that
// settings documents carry are known; any other kind counts as broken.
class VariantStreamCheck
{
public:
    // Keeps bare pointers into the array, which must stay alive and unmodified during the check.
    explicit VariantStreamCheck(const QByteArray& bytes)
        : m_at(reinterpret_cast<const unsigned char*>(bytes.constData()))
        , m_end(m_at + bytes.size())
    {
    }

    // Steps over one variant: a four-byte type id, one flag byte, then the payload. An Int
    // therefore takes 4 + 1 + 4 = 9 bytes. True means that the value is fully covered; bytes left
    // over after it are not examined.
    bool Variant(int depth = 0)
    {
        std::uint32_t type = 0;
        // The outermost variant has depth 0, so depth 32 is still accepted and 33 is refused.
        if (depth > mostNesting || !Number(type) || !Skip(1))
            return false;
        switch (type) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            return true;
        case QMetaType::Bool:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return Skip(1);
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::QChar:
            return Skip(2);
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::QTime:
            return Skip(4);
        // Float stands with the eight-byte kinds because QDataStream writes it as a double at its
        // default precision. Points and sizes are two 32-bit integers.
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::QDate:
        case QMetaType::QPoint:
        case QMetaType::QSize:
            return Skip(8);
        // Four 32-bit integers for QRect and QLine, two doubles for QPointF and QSizeF, and 4 + 2
        // + 2 + 8 bytes for QUuid.
        case QMetaType::QRect:
        case QMetaType::QLine:
        case QMetaType::QPointF:
        case QMetaType::QSizeF:
        case QMetaType::QUuid:
            return Skip(16);
        case QMetaType::QRectF:
        case QMetaType::QLineF:
            return Skip(32);
        case QMetaType::QString:
            return String();
        case QMetaType::QByteArray:
        case QMetaType::QUrl:
            return Bytes();
        case QMetaType::QBitArray:
            return BitArray();
        case QMetaType::QDateTime:
            return DateTime();
        case QMetaType::QStringList:
            // An item's least size is its four-byte length field, which is all that an empty or
            // null string takes.
            return Items(4, [this] { return String(); });
        case QMetaType::QByteArrayList:
            return Items(4, [this] { return Bytes(); });
        // Five bytes is the smallest variant: type id and flag without payload.
        case QMetaType::QVariantList:
            return Items(5, [this, depth] { return Variant(depth + 1); });
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash:
            // The least entry is a key's length field and an empty variant, 4 + 5 = 9 bytes. The
            // key precedes its value in the stream, so the order of the two calls matters.
            return Items(9, [this, depth] { return String() && Variant(depth + 1); });
        default:
            return false;
        }
    }

private:
    // Lists and maps inside lists and maps deeper than this are refused, so the loader's
    // recursion stays shallow.
    static constexpr int mostNesting = 32;
    // Length that marks a null string or byte array, as opposed to an empty one; no data bytes
    // follow it.
    static constexpr std::uint32_t nullLength = 0xffffffffu;

    // The subtraction cannot go negative, because m_at advances only after the remaining bytes
    // were checked.
    std::size_t Left() const { return std::size_t(m_end - m_at); }

    bool Skip(std::size_t count)
    {
        // Compares with what is left instead of moving the pointer first, so a huge count cannot
        // carry it past the end.
        if (count > Left())
            return false;
        m_at += count;
        return true;
    }

    bool Number(std::uint32_t& value)
    {
        if (Left() < 4)
            return false;
        // Most significant byte first, the default order of QDataStream: 00 00 01 02 gives 258.
        value = std::uint32_t(m_at[0]) << 24 | std::uint32_t(m_at[1]) << 16 | std::uint32_t(m_at[2]) << 8 | m_at[3];
        m_at += 4;
        return true;
    }

    bool String()
    {
        std::uint32_t bytes = 0;
        // The length counts bytes, not characters. Characters are UTF-16 units of two bytes, so an
        // odd length is broken; "ab" has length 4 and takes 8 bytes with its length field.
        return Number(bytes) && (bytes == nullLength || (bytes % 2 == 0 && Skip(bytes)));
    }

    bool Bytes()
    {
        std::uint32_t bytes = 0;
        return Number(bytes) && (bytes == nullLength || Skip(bytes));
    }

    bool BitArray()
    {
        std::uint32_t bits = 0;
        // The stream gives the size in bits, rounded up here to whole bytes: 10 bits give 17 / 8 =
        // 2 bytes. Widening before the addition keeps a count near the 32-bit limit from wrapping
        // where size_t has 64 bits.
        return Number(bits) && Skip((std::size_t(bits) + 7) / 8);
    }

    // Date, time and time spec; an offset follows the spec 2, a zone the spec 3.
    bool DateTime()
    {
        // Eight bytes of date and four of time, plus at least one more for the spec that is read
        // directly below.
        if (!Skip(12) || Left() < 1)
            return false;
        const unsigned spec = *m_at++;
        if (spec == unsigned(Qt::OffsetFromUTC))
            return Skip(4);
        // Other specs, such as local time and UTC, have no further data.
        if (spec != unsigned(Qt::TimeZone))
            return true;
        // A zone is its name; a fixed offset from UTC carries its id, offset, name, abbreviation,
        // territory and comment after the name.
        const unsigned char* name = m_at;
        if (!String())
            return false;
        // Encoded once by QDataStream itself, length field included, so the raw name bytes can be
        // compared without decoding them.
        static const QByteArray fixed = [] {
            QByteArray bytes;
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream << QStringLiteral("OffsetFromUtc");
            return bytes;
        }();
        // The String call has moved m_at past the name, so the range from name to m_at is the
        // name's length field and text.
        if (QByteArrayView(name, m_at - name) != fixed)
            return true;
        return String() && Skip(4) && String() && String() && Skip(4) && String();
    }

    // A count and as many items; each item takes at least the given number of bytes.
    template <class Item>
    bool Items(std::size_t leastBytes, Item item)
    {
        std::uint32_t count = 0;
        // Dividing avoids the overflow that multiplying count by item size could cause. With 20
        // bytes left and items of at least 5, a count of 4 passes and 5 is refused before the loop
        // starts.
        if (!Number(count) || std::size_t(count) > Left() / leastBytes)
            return false;
        for (std::uint32_t i = 0; i < count; ++i)
            if (!item())
                return false;
        return true;
    }

    const unsigned char* m_at;
    const unsigned char* m_end;
};

QPoint readPoint(const Settings& node, const QString& key)
{
    // A missing point reads as (0, 0), so a line with one absent end still gets a defined value.
    return node.Get(key, QPoint());
}

QPointF readPointF(const Settings& node, const QString& key)
{
    return node.Get(key, QPointF());
}

} // namespace

Settings& SerializeTo(Settings& node, const QByteArray& value)
{
    node.SetClass(QStringLiteral("bytearray"));
    // Base64 turns arbitrary bytes, zeros included, into plain ASCII that can be kept as text: the
    // bytes 00 ff become "AP8=".
    node.Set(QStringLiteral("ContentString"), QString::fromLatin1(value.toBase64()));
    return node;
}

void DeserializeFrom(const Settings& node, QByteArray& value)
{
    // Cleared before the class test, so a node of another class leaves an empty array and not the
    // caller's old content. Most readers below reset their target first in the same way.
    value.clear();
    if (!node.IsClass(QStringLiteral("bytearray")))
        return;
    value = QByteArray::fromBase64(node.Get(QStringLiteral("ContentString"), QString()).toLatin1());
}

Settings& SerializeTo(Settings& node, const QChar& value)
{
    node.SetClass(QStringLiteral("char"));
    // Stores the UTF-16 code unit as a number, so "A" becomes 65 and control characters need no
    // place in the text.
    node.Set(QStringLiteral("Unicode"), static_cast<unsigned short>(value.unicode()));
    return node;
}

void DeserializeFrom(const Settings& node, QChar& value)
{
    value = QChar();
    if (!node.IsClass(QStringLiteral("char")))
        return;
    value = QChar(node.Get(QStringLiteral("Unicode"), static_cast<unsigned short>(0)));
}

Settings& SerializeTo(Settings& node, const QDateTime& value)
{
    node.SetClass(QStringLiteral("datetime"));
    node.SetVersion(1);
    // Times before 1970 are negative and wrap in the unsigned value; the reader's cast back to
    // qint64 restores them. One millisecond before the epoch is stored as 18446744073709551615 and
    // returns as -1.
    node.Set(QStringLiteral("msSinceEpoch"), static_cast<unsigned long long>(value.toMSecsSinceEpoch()));
    return node;
}

void DeserializeFrom(const Settings& node, QDateTime& value)
{
    value = QDateTime();
    if (!node.IsClass(QStringLiteral("datetime")) || !IsSupportedVersion(node))
        return;
    const auto ms = static_cast<qint64>(node.Get(QStringLiteral("msSinceEpoch"), 0ull));
    // Gives the same instant in local time. The time zone or UTC marking of the written value is
    // not part of the form.
    value = QDateTime::fromMSecsSinceEpoch(ms);
}

Settings& SerializeTo(Settings& node, const QFileInfo& value)
{
    node.SetClass(QStringLiteral("fileinfo"));
    // The absolute path keeps the result independent of the working directory at reading time.
    node.Set(QStringLiteral("AbsoluteFilePath"), value.absoluteFilePath());
    return node;
}

void DeserializeFrom(const Settings& node, QFileInfo& value)
{
    value = QFileInfo();
    if (!node.IsClass(QStringLiteral("fileinfo")))
        return;
    value.setFile(node.Get(QStringLiteral("AbsoluteFilePath"), QString()));
}

Settings& SerializeTo(Settings& node, const QLine& value)
{
    node.SetClass(QStringLiteral("line"));
    node.SetVersion(1);
    // Both ends are handed over as QPoint values, in the form that readPoint expects back.
    node.Set(QStringLiteral("Point1"), value.p1());
    node.Set(QStringLiteral("Point2"), value.p2());
    return node;
}

void DeserializeFrom(const Settings& node, QLine& value)
{
    value = QLine();
    if (!node.IsClass(QStringLiteral("line")) || !IsSupportedVersion(node))
        return;
    value = QLine(readPoint(node, QStringLiteral("Point1")), readPoint(node, QStringLiteral("Point2")));
}

Settings& SerializeTo(Settings& node, const QLineF& value)
{
    node.SetClass(QStringLiteral("linef"));
    node.SetVersion(1);
    node.Set(QStringLiteral("PointF1"), value.p1());
    node.Set(QStringLiteral("PointF2"), value.p2());
    return node;
}

void DeserializeFrom(const Settings& node, QLineF& value)
{
    value = QLineF();
    if (!node.IsClass(QStringLiteral("linef")) || !IsSupportedVersion(node))
        return;
    value = QLineF(readPointF(node, QStringLiteral("PointF1")), readPointF(node, QStringLiteral("PointF2")));
}

Settings& SerializeTo(Settings& node, const QPoint& value)
{
    // No version is written for this form, and its reader tests the class alone.
    node.SetClass(QStringLiteral("point2D"));
    node.Set(QStringLiteral("X"), value.x());
    node.Set(QStringLiteral("Y"), value.y());
    return node;
}

void DeserializeFrom(const Settings& node, QPoint& value)
{
    value = QPoint();
    if (!node.IsClass(QStringLiteral("point2D")))
        return;
    value = QPoint(node.Get(QStringLiteral("X"), 0), node.Get(QStringLiteral("Y"), 0));
}

Settings& SerializeTo(Settings& node, const QPointF& value)
{
    node.SetClass(QStringLiteral("point2DF"));
    node.SetVersion(1);
    // The keys are lower case here but upper case in the integer point. Element names are compared
    // with case, so the two spellings are not interchangeable.
    node.Set(QStringLiteral("x"), value.x());
    node.Set(QStringLiteral("y"), value.y());
    return node;
}

void DeserializeFrom(const Settings& node, QPointF& value)
{
    value = QPointF();
    if (!node.IsClass(QStringLiteral("point2DF")) || !IsSupportedVersion(node))
        return;
    value = QPointF(node.Get(QStringLiteral("x"), 0.0), node.Get(QStringLiteral("y"), 0.0));
}

Settings& SerializeTo(Settings& node, const QRect& value)
{
    node.SetClass(QStringLiteral("rect"));
    node.Set(QStringLiteral("X"), value.left());
    node.Set(QStringLiteral("Y"), value.top());
    // Width and height are stored instead of the right and bottom edges, which in QRect lie one
    // less than left plus width and top plus height.
    node.Set(QStringLiteral("W"), value.width());
    node.Set(QStringLiteral("H"), value.height());
    return node;
}

void DeserializeFrom(const Settings& node, QRect& value)
{
    if (!node.IsClass(QStringLiteral("rect"))) {
        value = QRect();
        return;
    }
    // Position must come before size: setLeft and setTop keep the opposite edge and so change the
    // size, which setWidth and setHeight then fix. X 10 and W 5 give left 10 and right 14,
    // whatever the rectangle held before.
    value.setLeft(node.Get(QStringLiteral("X"), 0));
    value.setTop(node.Get(QStringLiteral("Y"), 0));
    value.setWidth(node.Get(QStringLiteral("W"), 0));
    value.setHeight(node.Get(QStringLiteral("H"), 0));
}

Settings& SerializeTo(Settings& node, const QRectF& value)
{
    node.SetClass(QStringLiteral("rectf"));
    node.Set(QStringLiteral("X"), value.left());
    node.Set(QStringLiteral("Y"), value.top());
    node.Set(QStringLiteral("W"), value.width());
    node.Set(QStringLiteral("H"), value.height());
    return node;
}

void DeserializeFrom(const Settings& node, QRectF& value)
{
    if (!node.IsClass(QStringLiteral("rectf"))) {
        value = QRectF();
        return;
    }
    // The same order is needed as for QRect, since moving an edge here also changes the width or
    // height.
    value.setLeft(node.Get(QStringLiteral("X"), 0.0));
    value.setTop(node.Get(QStringLiteral("Y"), 0.0));
    value.setWidth(node.Get(QStringLiteral("W"), 0.0));
    value.setHeight(node.Get(QStringLiteral("H"), 0.0));
}

Settings& SerializeTo(Settings& node, const QSize& value)
{
    node.SetClass(QStringLiteral("size"));
    // A default QSize is -1 by -1; the cast stores 4294967295, and the reader's cast back to int
    // returns -1.
    node.Set(QStringLiteral("Width"), static_cast<unsigned int>(value.width()));
    node.Set(QStringLiteral("Height"), static_cast<unsigned int>(value.height()));
    return node;
}

void DeserializeFrom(const Settings& node, QSize& value)
{
    value = QSize();
    if (!node.IsClass(QStringLiteral("size")))
        return;
    value = QSize(static_cast<int>(node.Get(QStringLiteral("Width"), 0u)),
                  static_cast<int>(node.Get(QStringLiteral("Height"), 0u)));
}

Settings& SerializeTo(Settings& node, const QSizeF& value)
{
    node.SetClass(QStringLiteral("sizef"));
    node.Set(QStringLiteral("Width"), value.width());
    node.Set(QStringLiteral("Height"), value.height());
    return node;
}

void DeserializeFrom(const Settings& node, QSizeF& value)
{
    value = QSizeF();
    if (!node.IsClass(QStringLiteral("sizef")))
        return;
    value = QSizeF(node.Get(QStringLiteral("Width"), 0.0), node.Get(QStringLiteral("Height"), 0.0));
}

Settings& SerializeTo(Settings& node, const QString& value)
{
    node.SetClass(QStringLiteral("qstring"));
    node.Set(QStringLiteral("string"), value);
    return node;
}

void DeserializeFrom(const Settings& node, QString& value)
{
    value.clear();
    if (!node.IsClass(QStringLiteral("qstring")))
        return;
    value = node.Get(QStringLiteral("string"), QString());
}

Settings& SerializeTo(Settings& node, const QUuid& value)
{
    node.SetClass(QStringLiteral("uuid"));
    node.SetVersion(1);
    // The reader's fallback is the null UUID in this same braced text, so it parses like a stored
    // one. Text that is not a UUID also gives the null value.
    node.Set(QStringLiteral("value"), value.toString(QUuid::WithBraces));
    return node;
}

void DeserializeFrom(const Settings& node, QUuid& value)
{
    value = QUuid();
    if (!node.IsClass(QStringLiteral("uuid")) || !IsSupportedVersion(node))
        return;
    value = QUuid::fromString(node.Get(QStringLiteral("value"), QUuid().toString(QUuid::WithBraces)));
}

Settings& SerializeTo(Settings& node, const QVariant& value)
{
    node.SetClass(QStringLiteral("variant"));
    node.SetVersion(1);
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // Must be set before the value is written, so the bytes do not depend on the default of
        // the Qt version in use.
        stream.setVersion(variantStreamVersion);
        stream << value;
    }
    // The binary stream goes through the byte array form, which makes it text.
    node.Set(QStringLiteral("variant"), bytes);
    return node;
}

void DeserializeFrom(const Settings& node, QVariant& value)
{
    value = QVariant();
    if (!node.IsClass(QStringLiteral("variant")) || !IsSupportedVersion(node))
        return;
    const QByteArray bytes = node.Get(QStringLiteral("variant"), QByteArray());
    // A refused stream leaves the invalid variant set above and does not reach Qt's loader.
    if (bytes.isEmpty() || !VariantStreamCheck(bytes).Variant())
        return;
    QDataStream stream(bytes);
    stream.setVersion(variantStreamVersion);
    // Read into a separate variant, so a load that fails midway does not hand a partial value to
    // the caller.
    QVariant read;
    stream >> read;
    if (stream.status() == QDataStream::Ok)
        value = read;
}

Settings& SerializeTo(Settings& node, const QStringList& value)
{
    node.SetVersion(1);
    node.SetClass(QStringLiteral("list"));
    // Items are appended in list order, which gives them their positions. An empty list leaves a
    // node with class and version but no items, and reads back as empty.
    for (const QString& item : value)
        node.AppendCollectionItem(QStringLiteral("item"), item);
    return node;
}

void DeserializeFrom(const Settings& node, QStringList& value)
{
    value.clear();
    if (!node.IsClass(QStringLiteral("list")))
        return;
    const QString key = QStringLiteral("item");
    const unsigned long long count = node.Count(key);
    // Asked once before the loop. If the children do not form a collection, each of them yields an
    // empty string.
    const bool collection = node.IsCollection(key);
    for (unsigned long long i = 0; i < count; ++i) {
        if (collection && count > i) {
            try {
                value.append(node.GetCollectionNode(key, i)->Get<QString>());
                continue;
            } catch (const NotExistingSetting&) {
            }
        }
        // Reached when item i cannot be fetched. The empty string keeps later entries in place and
        // the list as long as the count: if item 1 is missing, position 1 is empty.
        value.append(QString());
    }
}

Settings& SerializeTo(Settings& node, const Mv::LinearScale& value)
{
    node.SetClass(QStringLiteral("LinearScale"));
    node.SetVersion(1);
    node.Set(QStringLiteral("Offset"), value.getOffset());
    node.Set(QStringLiteral("Factor"), value.getFactor());
    node.Set(QStringLiteral("Unit"), value.getUnit());
    node.Set(QStringLiteral("Description"), value.getDescription());
    return node;
}

void DeserializeFrom(const Settings& node, Mv::LinearScale& value)
{
    if (!node.IsClass(QStringLiteral("LinearScale")) || !IsSupportedVersion(node)) {
        // Factor 1 and offset 0, the scale that leaves numbers unchanged, with no unit or
        // description.
        value.set(Mv::LinearScale(1.0, 0.0, QString(), QString()));
        return;
    }
    // The constructor takes the factor before the offset, the reverse of the order in the writer.
    // Both are doubles, so swapping them would compile unnoticed.
    value.set(Mv::LinearScale(node.Get(QStringLiteral("Factor"), 1.0), node.Get(QStringLiteral("Offset"), 0.0),
                              node.Get(QStringLiteral("Unit"), QString()),
                              node.Get(QStringLiteral("Description"), QString())));
}

void SerializeStringList(Settings& node, const QString& key, const QStringList& list)
{
    node.Set(key, list);
}

QStringList DeserializeStringList(const Settings& node, const QString& key, const QStringList& defaultList)
{
    return node.Get(key, defaultList);
}

} // namespace Storage
