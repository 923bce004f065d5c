#pragma once

#include "Tessera/Attributes.h"
#include "Tessera/FrameData.h"
#include "Tessera/FrameTransformer.h"
#include "Tessera/FrameTransformerUtils.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A frame of the size holding the pixels, row by row.
inline DataObjects::FrameData framePixelsFrame(const QSize& size, const std::vector<unsigned short>& pixels)
{
    DataObjects::FrameData frame(size);
    std::copy(pixels.begin(), pixels.end(), frame.begin());
    return frame;
}

inline std::vector<unsigned short> framePixels(const DataObjects::FrameData& frame)
{
    return std::vector<unsigned short>(frame.begin(), frame.end());
}

// A transformer for tests of the framework. Its one-digit tag shows where it ran: every
// pixel becomes pixel x 10 + tag, a width becomes width x 10 + tag, and "Test.Order" gets
// the tag appended. It records a processing bit as the real ones do, and a geometric one a
// rotation and the colour format too. Its state stands for a calibration.
class TaggedTestTransformer : public DataObjects::FrameTransformer
{
public:
    TaggedTestTransformer(Category category, QString id, int tag, QString label = QString())
        : m_category(category), m_id(std::move(id)), m_tag(tag), m_label(label.isEmpty() ? "Test " + m_id : label)
    {
    }

    DataObjects::FrameData transformed(DataObjects::FrameData&& frame) const override
    {
        for (unsigned short& pixel : frame)
            pixel = static_cast<unsigned short>(pixel * 10 + m_tag);
        return std::move(frame);
    }
    QSize transformed(const QSize& size) const override { return QSize(size.width() * 10 + m_tag, size.height()); }
    void update(DataObjects::Attributes& attributes) const override
    {
        const std::string order = attributes.contains("Test.Order")
                                      ? attributes.attributeValue("Test.Order").value<std::string>()
                                      : std::string();
        attributes.setAttributeValue("Test.Order", order + std::to_string(m_tag));
        if (m_category != Category::Geometric) {
            DataObjects::setFrameProcessingBit(attributes, static_cast<unsigned int>(m_category));
            return;
        }
        DataObjects::setFrameRotation(attributes, m_tag);
        DataObjects::setFrameProcessingBit(attributes, 1);
        DataObjects::adjustRGBFrame(attributes, {{0, 0}});
    }
    QString id() const override { return m_id; }
    QVersionNumber minimalNoRixVersion() const override { return QVersionNumber(10, 2, 0); }
    QString label() const override { return m_label; }
    Category category() const override { return m_category; }
    void store(const QString&) const override {}
    void load(const QString&) override {}
    std::unique_ptr<DataObjects::FrameTransformer> clone() const override
    {
        return std::make_unique<TaggedTestTransformer>(*this);
    }

    int state() const { return m_state; }
    void setState(int state) { m_state = state; }

private:
    Category m_category;
    QString m_id;
    int m_tag;
    QString m_label;
    int m_state = 0;
};

// Default-constructible kinds, as a registry builds its prototypes.
struct OffsetTestTransformer : TaggedTestTransformer
{
    OffsetTestTransformer() : TaggedTestTransformer(Category::Offset, "test-offset", 3) {}
};

struct DarkTestTransformer : TaggedTestTransformer
{
    DarkTestTransformer() : TaggedTestTransformer(Category::DarkImage, "test-dark", 4) {}
};

struct MirrorTestTransformer : TaggedTestTransformer
{
    MirrorTestTransformer() : TaggedTestTransformer(Category::Geometric, "test-mirror", 7) {}
};

struct TurnTestTransformer : TaggedTestTransformer
{
    TurnTestTransformer() : TaggedTestTransformer(Category::Geometric, "test-turn", 9) {}
};
