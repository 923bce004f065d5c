/*
 * Describes a text shape whose state is a handful of values, read through inline getters and
 * changed through virtual setters. The style is a set of bits in one int: SetFontStyle masks what
 * comes in, and three getters test one bit each. The static type id and Create work without an
 * object, while GetTypeId, Clone and the two storage methods work through a ShapeBase.
 */
#pragma once

#include "Tessera/ShapeBase.h"

#include "Keel/Point2T.h"

namespace DataObjects {

// A text placed at a position, with font, size, style bits and angle ("Text").
class TextShape : public ShapeBase
{
public:
    // Leaves the strings empty and the numbers at 0; Create builds its shape this way.
    TextShape() = default;
    // Font style 0.
    TextShape(const QString& text, const QString& fontName, double fontSize, double angle,
              const Math::Point2T<double>& position);
    TextShape(const TextShape&) = default;
    TextShape& operator=(const TextShape&) = default;

    static QString GetStaticTypeId();
    static std::unique_ptr<ShapeBase> Create();

    QString GetTypeId() const override;
    bool operator==(const I_Shape& other) const override;
    std::unique_ptr<ShapeBase> Clone() const override;
    virtual void SetText(const QString& text);
    virtual void SetFontName(const QString& fontName);
    virtual void SetFontSize(double size);
    // Keeps only the italic, underline and bold bits.
    virtual void SetFontStyle(int style);
    virtual void SetAngle(double angle);
    virtual void SetPosition(const Math::Point2T<double>& position);

    QString GetText() const { return m_text; }
    QString GetFontName() const { return m_fontName; }
    double GetFontSize() const { return m_fontSize; }
    double GetAngle() const { return m_angle; }
    Math::Point2T<double> GetPosition() const { return m_position; }
    int FontStyle() const { return m_fontStyle; }
    bool IsItalic() const { return (m_fontStyle & italic) != 0; }
    bool IsUnderline() const { return (m_fontStyle & underline) != 0; }
    bool IsBold() const { return (m_fontStyle & bold) != 0; }

    Storage::Settings& SerializeTo(Storage::Settings& node) const override;
    // The style is read as stored, not masked.
    void DeserializeFrom(const Storage::Settings& node) override;

private:
    // Each flag is its own power of two, so they combine without clashing: 3 is italic and
    // underlined, 7 is all three.
    static constexpr int italic = 1;
    static constexpr int underline = 2;
    static constexpr int bold = 4;

    QString m_text;
    QString m_fontName;
    double m_fontSize = 0;
    // Not a constructor argument, so this initial 0 is what every newly constructed, uncopied
    // shape starts with.
    int m_fontStyle = 0;
    double m_angle = 0;
    Math::Point2T<double> m_position;
};

} // namespace DataObjects
