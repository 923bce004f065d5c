#pragma once

// Image and stream sets whose items tell them apart, for tests that replace sets while others read
// or store them: the pixels and the attribute "Origin" of item i hold base + i, so that items of
// sets of other bases and sizes differ, and a digest of each item says which set gave it.

#include "StreamSetFolderBuilder.h"

#include "Cohort/C_Set.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/I_Set.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"

#include <QCryptographicHash>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ReplacedSetFixtures {

// A test whose sets lie in a temporary folder and are read anew at every Open: the factory's cache
// is off while it runs.
template <typename Base = testing::Test>
class UncachedSets : public Base
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetApi::C_SetFactory::Instance().EnableCache(false);
    }
    void TearDown() override { SetApi::C_SetFactory::Instance().EnableCache(true); }

    QTemporaryDir dir;
};

enum class Kind { Images, Streams };

inline std::string KindName(Kind kind)
{
    return kind == Kind::Images ? "ImageSet" : "StreamSet";
}

// A buffer of one frame of width x width pixels of the value, with the attribute "Origin".
inline std::unique_ptr<BufferApi::I_Buffer> Item(unsigned width, unsigned value)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(width, width, 1, BufferApi::DT_WORD);
    for (unsigned y = 0; y < width; ++y)
        for (unsigned x = 0; x < width; ++x)
            frame->SetPixel(x, y, 0, value);
    BufferApi::C_BufferAttributes(buffer.get()).SetString("Origin", QString::number(value));
    return buffer;
}

// A set of `items` items of width x width pixels, item i of the value base + i.
inline void MakeSet(Kind kind, const QString& path, unsigned items, unsigned width, unsigned base)
{
    if (kind == Kind::Images) {
        const auto set = SetApi::C_Set::Create(path, QString(), SetApi::I_Set::SET_TYPE_IMAGE);
        for (unsigned i = 0; i < items; ++i)
            set->StoreBuffer(Item(width, base + i).get(), i);
        return;
    }
    StreamSetFolders::Builder builder(path);
    builder.addFrameStream(width, width, items);
    std::vector<std::vector<SideStreamFixtures::AttrItem>> blocks;
    for (unsigned i = 0; i < items; ++i)
        blocks.push_back({{SideStreamFixtures::AttrText, "Origin", QByteArray::number(base + i)}});
    builder.addAttributes(-1, blocks);
    builder.save();
    // The factory opens it as a stream set.
    ImsFixtures::WriteFile(path + QStringLiteral(".set"), "SetType = 4352;\nSetIdentifier = \"StreamSet\";\n");
}

// The attribute "Origin", the frame sizes and the pixels of the item, in hexadecimal digits.
inline std::string Digest(BufferApi::I_Buffer& item)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const auto add = [&hash](const void* bytes, std::size_t size) {
        hash.addData(QByteArrayView(static_cast<const char*>(bytes), qsizetype(size)));
    };
    hash.addData(BufferApi::C_BufferAttributes(&item).GetString("Origin").toUtf8());
    for (unsigned f = 0; f < item.GetNumberOfFrames(); ++f) {
        const auto* frame = dynamic_cast<const BufferApi::I_FrameImage*>(item.GetFrame(f));
        unsigned size[3] = {};
        frame->GetSize(size[0], size[1], size[2]);
        add(size, sizeof size);
        for (unsigned z = 0; z < size[2]; ++z)
            for (unsigned y = 0; y < size[1]; ++y)
                for (unsigned x = 0; x < size[0]; ++x) {
                    const double value = frame->GetPixel(x, y, z);
                    add(&value, sizeof value);
                }
    }
    return hash.result().toHex().toStdString();
}

inline std::vector<std::string> Digests(const SetApi::I_Set& set)
{
    std::vector<std::string> items;
    for (unsigned i = 0; i < set.getSize(); ++i)
        items.push_back(Digest(*set.LoadBuffer(i)));
    return items;
}

} // namespace ReplacedSetFixtures
