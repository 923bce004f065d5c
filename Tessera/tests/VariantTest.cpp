/*
 * Uses a minimal Variant subclass to check two ownership rules: createCopy yields an object
 * independent of its source, and getAllAttributes returns a value whose changes do not reach the
 * object it came from.
 */
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/Variant.h"

#include <gtest/gtest.h>

#include <memory>

namespace variant_test_file {

using DataObjects::GlobalAndFrameAttributes;
using DataObjects::Variant;

namespace {

// The smallest stand-alone data object: one attribute set per frame and a global set.
class Marks : public Variant
{
public:
    explicit Marks(unsigned frameCount) { m_attributes.frames.resize(frameCount); }

    QString getTypeIdentifier() const override { return QStringLiteral("Marks"); }
    GlobalAndFrameAttributes getAllAttributes() const override { return m_attributes; }
    // Copy construction duplicates the attribute member, so the result shares nothing with this
    // object through it.
    std::unique_ptr<Variant> createCopy() const override { return std::make_unique<Marks>(*this); }

    void label(const std::string& text) { m_attributes.global.setAttributeValue("Label", text); }

private:
    GlobalAndFrameAttributes m_attributes;
};

TEST(Variant, CopyKeepsTheKindAndLivesOnItsOwn)
{
    auto original = std::make_unique<Marks>(2);
    original->label("first");
    std::unique_ptr<Variant> copy = original->createCopy();
    original->label("changed");
    const QString kind = original->getTypeIdentifier();
    // The source is first relabelled and then destroyed, so the checks below would expose a copy
    // that still referred to it.
    original.reset();

    EXPECT_EQ(copy->getTypeIdentifier(), kind);
    const GlobalAndFrameAttributes attributes = copy->getAllAttributes();
    EXPECT_EQ(attributes.global.attributeValue("Label").toStdString(), "first");
    EXPECT_EQ(attributes.frames.size(), 2u);
}

TEST(Variant, AttributesAreHandedOutAsACopy)
{
    Marks marks(1);
    marks.label("kept");
    GlobalAndFrameAttributes handedOut = marks.getAllAttributes();
    // Clearing the returned set must not affect the label inside marks, which a fresh call reads
    // again.
    handedOut.global.clear();
    EXPECT_EQ(marks.getAllAttributes().global.attributeValue("Label").toStdString(), "kept");
}

} // namespace

} // namespace variant_test_file
