#pragma once

// What the tests of multi-sets share: file-based image sets created through the set factory with
// one buffer file per item; a set kind of the tests whose items are numbered buffers, written to
// disk through the library's own set file writer and opened through the set factory, which the
// tests of sub-set operations, multi-set tools, virtual sets and set-name shortening use; and a
// scratch folder that holds multi-sets of either kind of sub-set.

#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_Set.h"
#include "Cohort/C_SetBase.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/MultiSet.h"
#include "Cohort/SetProvenance.h"

#include "Keel/Exception.h"
#include "Keel/Parameter/C_Category.h"
#include "Keel/Parameter/C_Integer.h"
#include "Keel/Parameter/C_Tree.h"
#include "Stratum/C_Buffer.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/SetTypeIds.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace MultiSetTest {

using SetApi::C_DataSetParameter;

const QString ItemKind = QStringLiteral("MultiSetTest.Items");

// Called by every getSize of an item set or a hooked image set, when set.
inline std::function<void()>& OnGetSize()
{
    static std::function<void()> hook;
    return hook;
}

// The keys of an item set's ".set" file.
struct ItemSetKeys
{
    int items = 0;
    bool traces = false;
    // A device signal "Pressure" in the global attributes of every item, with these samples.
    std::optional<std::vector<double>> pressure = std::nullopt;
    // The external data files the set lists, relative to the folder that holds the set, as a
    // multi-set's sub-sets list the files they share in the multi-set's folder.
    QStringList external = {};
    // The buffer title of item i is entry i.
    QStringList bufferTitles = {};
};

inline C_DataSetParameter ItemParameters()
{
    C_DataSetParameter parameters;
    parameters.Add("SetIdentifier", ItemKind);
    parameters.Add("SetItems", 0);
    parameters.Add("SetTraces", 0);
    parameters.Add("SetPressure", QString());
    parameters.Add("SetExternal", QString());
    parameters.Add("SetBufferTitles", QString());
    return parameters;
}

// Writes the ".set" file of an item set and its folder.
inline void WriteItemSet(const QString& path, const ItemSetKeys& keys)
{
    C_DataSetParameter parameters = ItemParameters();
    parameters.Add("SetItems", keys.items);
    parameters.Add("SetTraces", keys.traces ? 1 : 0);
    if (keys.pressure) {
        QStringList samples{QStringLiteral("samples")};
        for (double sample : *keys.pressure)
            samples << QString::number(sample);
        parameters.Add("SetPressure", samples.join(u','));
    }
    parameters.Add("SetExternal", keys.external.join(u'|'));
    parameters.Add("SetBufferTitles", keys.bufferTitles.join(u'|'));
    ASSERT_TRUE(SetApi::C_SetUtilities::WriteSettings(path + QStringLiteral(".set"), parameters, std::string()));
    QDir().mkpath(path);
}

// Items numbered by their index: a loaded buffer tells its set and index by its provenance.
class ItemSet : public SetApi::C_SetBase
{
public:
    explicit ItemSet(QString path) : m_path(std::move(path))
    {
        C_DataSetParameter parameters = ItemParameters();
        m_open = SetApi::C_SetUtilities::ReadSetGroupVariables(m_path + QStringLiteral(".set"), parameters);
        parameters.GetValue("SetItems", m_items);
        int traces = 0;
        parameters.GetValue("SetTraces", traces);
        m_traces = traces != 0;
        QString pressure;
        parameters.GetValue("SetPressure", pressure);
        if (!pressure.isEmpty()) {
            const QStringList samples = pressure.split(u',');
            m_pressure.emplace();
            for (qsizetype i = 1; i < samples.size(); ++i)
                m_pressure->push_back(samples[i].toDouble());
        }
        QString external;
        parameters.GetValue("SetExternal", external);
        for (const QString& file : external.split(u'|', Qt::SkipEmptyParts))
            m_external.emplace_back(QFileInfo(m_path).absolutePath() + u'/' + file);
        QString titles;
        parameters.GetValue("SetBufferTitles", titles);
        m_bufferTitles = titles.split(u'|');
        const std::shared_ptr<RTE::Parameter::C_Category> processing =
            RTE::Parameter::CreateCategory(QStringLiteral("Processing"), QString(), QString());
        processing->AddChild(RTE::Parameter::CreateInteger(QStringLiteral("Threshold"), 0));
        m_tree->AddChild(processing);
        m_tree->AddChild(RTE::Parameter::CreateInteger(QStringLiteral("Gain"), 1));
    }

    QString GetTypeIdentifier() const override { return ItemKind; }
    QString GetPath() const override { return m_path; }
    QString GetTitle() const override { return QFileInfo(m_path).fileName(); }
    bool IsOpen() const override { return m_open; }
    void Close() override { m_open = false; }
    bool isEmpty() const override { return m_items == 0; }
    unsigned int getSize() const override
    {
        if (OnGetSize())
            OnGetSize()();
        return unsigned(m_items);
    }
    E_SetType GetSetType() const override { return SET_TYPE_IMAGE; }
    bool hasTraces() const override { return m_traces; }
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override
    {
        RTE_VERIFY(index < unsigned(m_items), QStringLiteral("No item %1").arg(index));
        auto buffer = std::make_unique<BufferApi::C_Buffer>();
        // One pixel, so that file-based sets take the item when it is copied into one.
        buffer->CreateImageFrame(1, 1, 1, BufferApi::DT_WORD);
        SetApi::AssignCurrentSetAttributes(*buffer, m_path, index, ItemKind);
        return buffer;
    }
    DataObjects::GlobalAndFrameAttributes GetAttributes(unsigned int index) const override
    {
        RTE_VERIFY(index < unsigned(m_items), QStringLiteral("No item %1").arg(index));
        DataObjects::GlobalAndFrameAttributes attributes;
        attributes.global.setAttributeValue("Item", QStringLiteral("%1:%2").arg(GetTitle()).arg(index));
        if (m_pressure) {
            attributes.global.setAttributeValue("DevDataSources", 1);
            attributes.global.setAttributeValue("DevDataName0", QStringLiteral("Pressure"));
            attributes.global.setAttributeValue("DevDataAlias0", QStringLiteral("p"));
            attributes.global.setAttributeValue("DevDataScaleI0", QStringLiteral("1\n0\n[bar]\n"));
            attributes.global.setAttributeValue("DevDataTrace0", *m_pressure);
        }
        return attributes;
    }
    // "Processing.Threshold" and "Gain".
    std::shared_ptr<RTE::Parameter::C_Tree> GetParameterTree() override { return m_tree; }
    bool HasExternalDataFiles() const override { return !m_external.empty(); }
    std::vector<QFileInfo> GetExternalDataFiles() const override { return m_external; }
    QString GetBufferTitle(unsigned int index) const override { return m_bufferTitles.value(qsizetype(index)); }
    // Only the number of items is kept: storing past the end grows the set, appending adds one.
    void StoreBuffer(const BufferApi::I_Buffer*, unsigned int index) override
    {
        if (index >= unsigned(m_items))
            resize(int(index) + 1);
    }
    void AppendBuffer(const BufferApi::I_Buffer*) override { resize(m_items + 1); }
    bool supportsRemoveItem() const override { return true; }
    // Removes the items from the set file, so that the next open sees the smaller set.
    void removeItemRange(unsigned int first, unsigned int last) override
    {
        C_DataSetParameter parameters = ItemParameters();
        SetApi::C_SetUtilities::ReadSetGroupVariables(m_path + QStringLiteral(".set"), parameters);
        m_items -= int(last - first + 1);
        parameters.Add("SetItems", m_items);
        SetApi::C_SetUtilities::WriteSettings(m_path + QStringLiteral(".set"), parameters, std::string());
    }

private:
    void resize(int items)
    {
        C_DataSetParameter parameters = ItemParameters();
        SetApi::C_SetUtilities::ReadSetGroupVariables(m_path + QStringLiteral(".set"), parameters);
        m_items = items;
        parameters.Add("SetItems", m_items);
        SetApi::C_SetUtilities::WriteSettings(m_path + QStringLiteral(".set"), parameters, std::string());
    }

    QString m_path;
    bool m_open = false;
    int m_items = 0;
    bool m_traces = false;
    std::optional<std::vector<double>> m_pressure;
    std::vector<QFileInfo> m_external;
    QStringList m_bufferTitles;
    std::shared_ptr<RTE::Parameter::C_Tree> m_tree = RTE::Parameter::CreateTree();
};

// What a file-based image set of the tests holds.
struct ImageSetKeys
{
    int items = 0;
    // A device signal "Pressure" in the global attributes of every item, with these samples;
    // it gives the set traces.
    std::optional<std::vector<double>> pressure = std::nullopt;
};

// The buffer of item index of the set titled title: a small image whose global attribute
// "Item" reads "<title>:<index>", with the pressure signal of the keys.
inline std::unique_ptr<BufferApi::I_Buffer> ImageBuffer(const QString& title, int index, const ImageSetKeys& keys)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(4, 2, 1, BufferApi::DT_WORD);
    for (unsigned int x = 0; x < 4; ++x)
        frame->SetPixel(x, 1, 0, double(index + x));
    DataObjects::BufferAttributes global(*buffer);
    global.setAttributeValue("Item", QStringLiteral("%1:%2").arg(title).arg(index));
    if (keys.pressure) {
        global.setAttributeValue("DevDataSources", 1);
        global.setAttributeValue("DevDataName0", QStringLiteral("Pressure"));
        global.setAttributeValue("DevDataAlias0", QStringLiteral("p"));
        global.setAttributeValue("DevDataScaleI0", QStringLiteral("1\n0\n[bar]\n"));
        // An empty signal has no samples to store.
        if (!keys.pressure->empty())
            global.setAttributeValue("DevDataTrace0", *keys.pressure);
    }
    return buffer;
}

// A file-based image set that calls a hook on every getSize and offers a parameter tree
// "Processing.Threshold" and "Gain": the file-based set itself has no parameter tree, and a
// size determination is stopped from inside only through such a hook.
const QString HookedKind = QStringLiteral("MultiSetTest.HookedImages");

class HookedImageSet : public SetApi::C_Set
{
public:
    HookedImageSet(const QString& path, const QString& title) : C_Set(path, title, SET_TYPE_IMAGE)
    {
        AddParameter("SetIdentifier", HookedKind);
        makeTree();
    }
    explicit HookedImageSet(const QString& path) : C_Set(path) { makeTree(); }

    unsigned int getSize() const override
    {
        if (OnGetSize())
            OnGetSize()();
        return C_Set::getSize();
    }
    std::shared_ptr<RTE::Parameter::C_Tree> GetParameterTree() override { return m_tree; }

private:
    void makeTree()
    {
        const std::shared_ptr<RTE::Parameter::C_Category> processing =
            RTE::Parameter::CreateCategory(QStringLiteral("Processing"), QString(), QString());
        processing->AddChild(RTE::Parameter::CreateInteger(QStringLiteral("Threshold"), 0));
        m_tree->AddChild(processing);
        m_tree->AddChild(RTE::Parameter::CreateInteger(QStringLiteral("Gain"), 1));
    }

    std::shared_ptr<RTE::Parameter::C_Tree> m_tree = RTE::Parameter::CreateTree();
};

// Creates the image set at the path through the set factory, as a set of the kind, and stores
// its items.
inline void WriteImageSet(const QString& path, const ImageSetKeys& keys,
                          const QString& kind = DataObjects::SetTypeIds::Image)
{
    const std::shared_ptr<SetApi::I_Set> set = SetApi::C_SetFactory::Instance().Create(path, kind, false);
    ASSERT_TRUE(set->IsOpen()) << path.toStdString();
    const QString title = QFileInfo(path).fileName();
    for (int i = 0; i < keys.items; ++i)
        set->StoreBuffer(ImageBuffer(title, i, keys).get(), unsigned(i));
}

// The "Item" attribute stored in a buffer file: the set and index it was written as.
inline QString StoredAs(const BufferApi::I_Buffer& buffer)
{
    return DataObjects::GetBufferAttributes(buffer).global.attributeValue("Item").value<QString>();
}

// Registers the item kinds once a process, and the multi-set and file-based kinds again when a
// test of the factory emptied its registry.
inline void RegisterItemKind()
{
    for (const std::function<void()>& registration : std::vector<std::function<void()>>{
             [] { SetApi::Private::registerMultiSet(); },
             [] { SetApi::Private::registerFileSetKind(QStringLiteral("Set")); },
             [] { SetApi::Private::registerFileSetKind(DataObjects::SetTypeIds::Image); },
             [] {
                 SetApi::C_SetFactory::Instance().registerIdentifier(
                     HookedKind,
                     [](const QString& path, const QString& title) {
                         return std::make_unique<HookedImageSet>(path, title);
                     },
                     [](const QString& path) { return std::make_unique<HookedImageSet>(path); }, nullptr);
             }}) {
        try {
            registration();
        } catch (const RTE::VerificationFailed&) {
            // Registered when the library was loaded or by an earlier test of this process.
        }
    }
    try {
        SetApi::C_SetFactory::Instance().registerIdentifier(
            ItemKind, [](const QString& path, const QString&) { return std::make_unique<ItemSet>(path); },
            [](const QString& path) { return std::make_unique<ItemSet>(path); },
            [](const QString& path, const QString&, SetApi::I_Set::E_SetType) {
                WriteItemSet(path, ItemSetKeys{});
                return std::make_unique<ItemSet>(path);
            });
    } catch (const RTE::VerificationFailed&) {
        // Registered by an earlier test of this process.
    }
}

// The set and index a buffer was loaded from, as "<title>:<index>".
inline QString LoadedFrom(const BufferApi::I_Buffer& buffer)
{
    const DataObjects::GlobalAndFrameAttributes attributes = DataObjects::GetBufferAttributes(buffer);
    const QString set = attributes.global.attributeValue("LoadSet").value<QString>();
    const int index = attributes.global.attributeValue("LoadSetIndex").value<QString>().toInt();
    return QStringLiteral("%1:%2").arg(QFileInfo(set).fileName()).arg(index - 1);
}

// A scratch folder with the item kinds registered; hooks are cleared after each test.
class MultiSetFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        RegisterItemKind();
    }
    void TearDown() override
    {
        OnGetSize() = nullptr;
        SetApi::C_SetFactory::Instance().EnableCache(false);
    }

    QString in(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // A multi-set at the name whose sub-sets are item sets of these sizes, named S0, S1, ...
    std::shared_ptr<SetApi::MultiSet> multiSetOf(const QString& name, const std::vector<int>& sizes)
    {
        std::shared_ptr<SetApi::MultiSet> multiSet =
            SetApi::MultiSet::Create(in(name), QStringLiteral("Loop"), SetApi::I_Set::SET_TYPE_IMAGE);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const QString subSet = QStringLiteral("S%1").arg(i);
            WriteItemSet(in(name) + QLatin1Char('/') + subSet, ItemSetKeys{sizes[i]});
            multiSet->AppendSubSet(subSet, {});
        }
        return multiSet;
    }

    // A multi-set at the name whose sub-sets are image sets of these sizes and the kind, named
    // S0, S1, ...
    std::shared_ptr<SetApi::MultiSet> imageMultiSetOf(const QString& name, const std::vector<int>& sizes,
                                                      const QString& kind = DataObjects::SetTypeIds::Image)
    {
        std::shared_ptr<SetApi::MultiSet> multiSet =
            SetApi::MultiSet::Create(in(name), QStringLiteral("Loop"), SetApi::I_Set::SET_TYPE_IMAGE);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const QString subSet = QStringLiteral("S%1").arg(i);
            WriteImageSet(in(name) + QLatin1Char('/') + subSet, ImageSetKeys{sizes[i]}, kind);
            multiSet->AppendSubSet(subSet, {});
        }
        return multiSet;
    }

    QTemporaryDir dir;
};

} // namespace MultiSetTest
