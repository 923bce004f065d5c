/*
 * Implements a text shape as a set of plain values that can be compared, cloned and moved to and
 * from a settings node. Storing and loading both run the ShapeBase part first and then go through
 * the same six keys, so the two methods have to change together. Create supplies a shape with
 * initial values, which DeserializeFrom can then fill.
 */
#include "Tessera/TextShape.h"

namespace DataObjects {

namespace {
// These strings are the stored names of the values: a changed key no longer finds what was saved
// under the old one.
const QString textKey = QStringLiteral("Text");
const QString fontNameKey = QStringLiteral("FontName");
const QString fontSizeKey = QStringLiteral("FontSize");
const QString fontStyleKey = QStringLiteral("FontStyle");
const QString angleKey = QStringLiteral("Angle");
const QString positionKey = QStringLiteral("Position");
} // namespace

TextShape::TextShape(const QString& text, const QString& fontName, double fontSize, double angle,
                     const Math::Point2T<double>& position)
    : m_text(text), m_fontName(fontName), m_fontSize(fontSize), m_angle(angle), m_position(position)
{
}

QString TextShape::GetStaticTypeId()
{
    return QStringLiteral("Text");
}

std::unique_ptr<ShapeBase> TextShape::Create()
{
    return std::make_unique<TextShape>();
}

QString TextShape::GetTypeId() const
{
    return GetStaticTypeId();
}

bool TextShape::operator==(const I_Shape& other) const
{
    // A shape of another type gives null here, and the && chain then stops before a member is read
    // through it.
    const auto* shape = dynamic_cast<const TextShape*>(&other);
    return shape != nullptr && ShapeBase::operator==(other) && m_text == shape->m_text &&
           m_fontName == shape->m_fontName && m_fontSize == shape->m_fontSize &&
           m_fontStyle == shape->m_fontStyle && m_angle == shape->m_angle && m_position == shape->m_position;
}

std::unique_ptr<ShapeBase> TextShape::Clone() const
{
    auto clone = std::make_unique<TextShape>(m_text, m_fontName, m_fontSize, m_angle, m_position);
    // The constructor takes no style, so it is copied on its own. Plain assignment also keeps bits
    // outside the mask that a load may have brought in.
    clone->m_fontStyle = m_fontStyle;
    return clone;
}

void TextShape::SetText(const QString& text)
{
    m_text = text;
}

void TextShape::SetFontName(const QString& fontName)
{
    m_fontName = fontName;
}

void TextShape::SetFontSize(double size)
{
    m_fontSize = size;
}

void TextShape::SetFontStyle(int style)
{
    // A style of 13 (binary 1101) is masked with 7 and stored as 5, italic and bold.
    m_fontStyle = style & (italic | underline | bold);
}

void TextShape::SetAngle(double angle)
{
    m_angle = angle;
}

void TextShape::SetPosition(const Math::Point2T<double>& position)
{
    m_position = position;
}

Storage::Settings& TextShape::SerializeTo(Storage::Settings& node) const
{
    ShapeBase::SerializeTo(node);
    node.Set(textKey, m_text);
    node.Set(fontNameKey, m_fontName);
    node.Set(fontSizeKey, m_fontSize);
    node.Set(fontStyleKey, m_fontStyle);
    node.Set(angleKey, m_angle);
    node.Set(positionKey, m_position);
    return node;
}

void TextShape::DeserializeFrom(const Storage::Settings& node)
{
    ShapeBase::DeserializeFrom(node);
    // The second arguments repeat the members' initial values: empty strings, and zero for size,
    // style and angle.
    m_text = node.Get(textKey, QString());
    m_fontName = node.Get(fontNameKey, QString());
    m_fontSize = node.Get(fontSizeKey, 0.0);
    m_fontStyle = node.Get(fontStyleKey, 0);
    m_angle = node.Get(angleKey, 0.0);
    m_position = node.Get(positionKey, Math::Point2T<double>());
}

} // namespace DataObjects
