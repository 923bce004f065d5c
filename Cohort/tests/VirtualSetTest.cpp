/*
 * Checks a virtual set, an ordered list of entries that each point to one item of another set. The
 * type identifier given at construction decides which sets may be appended. Loading an entry
 * fetches the item from its source and adds attributes naming both the virtual set and the source.
 * The tests append item sets that claim a chosen type and read these attributes back as text.
 * Positions are checked against the list, item indices only by the source set when it is asked.
 */
#include "Cohort/C_SetFactory.h"
#include "Cohort/C_VirtualSet.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Keel/Settings.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include "MultiSetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace virtual_set_test_file {

using namespace MultiSetTest;
using SetApi::C_VirtualSet;

// An item set that answers with a chosen type identifier.
class TypedItemSet : public ItemSet
{
public:
    TypedItemSet(const QString& path, QString identifier) : ItemSet(path), m_identifier(std::move(identifier)) {}
    // The type check can be tested with plain item files, because the identifier is whatever the
    // test passed in and does not depend on the content.
    QString GetTypeIdentifier() const override { return m_identifier; }

private:
    QString m_identifier;
};

class VirtualSets : public MultiSetFolder
{
protected:
    // Writes the files first, since the set is then created on that path. Three items by default
    // allow the indices 0 to 2. Calling it again with the same name writes the files anew and
    // gives a separate object on the same path.
    std::shared_ptr<SetApi::I_Set> typed(const QString& name, const char* identifier, int items = 3)
    {
        WriteItemSet(in(name), ItemSetKeys{items});
        return std::make_shared<TypedItemSet>(in(name), QString::fromLatin1(identifier));
    }

    static QString text(const DataObjects::GlobalAndFrameAttributes& attributes, const std::string& name)
    {
        return attributes.global.contains(name) ? attributes.global.attributeValue(name).toString()
                                                : QStringLiteral("<none>");
    }
};

// An identifier the class does not support fails in the constructor, before there is a set to
// append to. A set of the wrong kind fails on appending and leaves the size as it was.
TEST_F(VirtualSets, TypeIdentifiersAndTheSetsTheyAdmit)
{
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { C_VirtualSet("SET_TYPE_ID_RGB", in("v")); }),
              "Unsupported set type identifier!");

    C_VirtualSet vectors(QStringLiteral("SET_TYPE_ID_VECTOR"), in("v"));
    EXPECT_EQ(vectors.GetSetType(), SetApi::I_Set::SET_TYPE_VECTOR);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [&] { vectors.AppendSetAndIndex(typed("img", "SET_TYPE_ID_IMAGE"), 0); }),
              "Wrong set type!");
    EXPECT_EQ(vectors.getSize(), 0u);
    vectors.AppendSetAndIndex(typed("vec", "SET_TYPE_ID_VECTOR"), 0);
    EXPECT_EQ(vectors.getSize(), 1u);

    // An image-like virtual set takes every image-like kind, not only its own.
    C_VirtualSet images(QStringLiteral("SET_TYPE_ID_IMAGE"), in("v"));
    images.AppendSetAndIndex(typed("rec", "SET_TYPE_ID_RECORDING"), 0);
    EXPECT_THROW(images.AppendSetAndIndex(typed("vec", "SET_TYPE_ID_VECTOR"), 0), RTE::VerificationFailed);
    EXPECT_EQ(images.getSize(), 1u);

    // On an empty virtual set the last index is 0 - 1, which wraps to 4294967295 in unsigned
    // arithmetic. Callers have to look at the count before they run from first to last. The empty
    // multi set differs here and reports 0.
    unsigned int count = 1;
    unsigned int first = 1;
    unsigned int last = 0;
    C_VirtualSet(QStringLiteral("SET_TYPE_ID_PLOT"), in("v")).GetInfo(count, first, last);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, 4294967295u);
}

// Item indices and positions are counted from 0 in calls but written from 1 into the attributes.
// Position 1 therefore reads "2" as the load index, and item 1 of B reads "2" as the source index.
TEST_F(VirtualSets, LoadedBufferNamesTheVirtualSetAndTheEntrysSource)
{
    C_VirtualSet set(QStringLiteral("SET_TYPE_ID_IMAGE"), in("virtual"));
    set.AppendSetAndIndex(typed("A", "SET_TYPE_ID_IMAGE"), 2);
    set.AppendSetAndIndex(typed("B", "SET_TYPE_ID_IMAGE"), 1);
    EXPECT_EQ(set.GetTitle(), "virtual");

    const std::unique_ptr<BufferApi::I_Buffer> buffer = set.LoadBuffer(1);
    ASSERT_NE(buffer, nullptr);
    const DataObjects::GlobalAndFrameAttributes loaded = DataObjects::GetBufferAttributes(*buffer);
    EXPECT_EQ(text(loaded, Attr::loadSet), in("virtual"));
    EXPECT_EQ(text(loaded, Attr::loadSetIndex), "2");
    EXPECT_EQ(text(loaded, Attr::sourceSet), in("B"));
    EXPECT_EQ(text(loaded, Attr::sourceSetIndex), "2");
    EXPECT_EQ(text(loaded, Attr::multiSetProcessedAsSingleSet), "<none>");

    // Position 0 holds item 2 of A. The item's own label keeps the index from 0, "A:2", while the
    // source index attribute shows 3.
    const DataObjects::GlobalAndFrameAttributes attributes = set.GetAttributes(0);
    EXPECT_EQ(text(attributes, "Item"), "A:2");
    EXPECT_EQ(text(attributes, Attr::loadSet), in("virtual"));
    EXPECT_EQ(text(attributes, Attr::sourceSet), in("A"));
    EXPECT_EQ(text(attributes, Attr::sourceSetIndex), "3");

    // The mark has to be switched on and then names the source set of the loaded entry. It is
    // added to loaded buffers only; GetAttributes still lacks it afterwards, so code that needs it
    // must load the buffer.
    set.createMultiSetAsSingleSetAttributes();
    const DataObjects::GlobalAndFrameAttributes marked = DataObjects::GetBufferAttributes(*set.LoadBuffer(1));
    EXPECT_EQ(text(marked, Attr::multiSetProcessedAsSingleSet), in("B"));
    EXPECT_EQ(text(set.GetAttributes(1), Attr::multiSetProcessedAsSingleSet), "<none>");
}

TEST_F(VirtualSets, IndicesAreCheckedAndWritesRefused)
{
    C_VirtualSet set(QStringLiteral("SET_TYPE_ID_IMAGE"), in("virtual"));
    set.AppendSetAndIndex(typed("A", "SET_TYPE_ID_IMAGE"), 0);
    // Appending does not compare the index with the size of the source. Item 1000 of a set with
    // three items is accepted and fails only when the entry is loaded.
    set.AppendSetAndIndex(typed("A", "SET_TYPE_ID_IMAGE"), 1000);
    // Two entries make 2 the first invalid position. The three calls share one check and so one
    // message, which differs from the source set's own message for an item it lacks.
    const std::vector<std::function<void()>> beyond{
        [&] { set.LoadBuffer(2); }, [&] { set.GetAttributes(2); }, [&] { set.GetBufferStructureInformation(2); }};
    for (const auto& call : beyond)
        EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(call), "Invalid index!");
    // The entry's own set reports an index beyond its size.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { set.LoadBuffer(1); }), "No item 1000");

    // Writing and reading settings are refused with a message for the user.
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set.StoreBuffer(nullptr, 0); }), "Virtual sets can not be stored!");
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set.AppendBuffer(nullptr); }),
              "A buffer can not be appended to a virtual set!");
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set.readSettings(SetApi::E_SettingsType::Acquisition, QString()); }),
              "It is not possible to read settings from the set.");
}

// The copy starts with the entry present at that moment, and afterwards each list grows on its
// own. The original ends with items 0 and 1, the copy with 0, 2 and 2. Position 1 differs between
// them, which a shared list could not give. The same item may be appended twice and counts twice.
TEST_F(VirtualSets, CopySharesEntriesOnlyUpToTheCopy)
{
    C_VirtualSet set(QStringLiteral("SET_TYPE_ID_IMAGE"), in("virtual"));
    set.AppendSetAndIndex(typed("A", "SET_TYPE_ID_IMAGE"), 0);
    C_VirtualSet copy(set);
    set.AppendSetAndIndex(typed("A", "SET_TYPE_ID_IMAGE"), 1);
    copy.AppendSetAndIndex(typed("A", "SET_TYPE_ID_IMAGE"), 2);
    copy.AppendSetAndIndex(typed("A", "SET_TYPE_ID_IMAGE"), 2);
    EXPECT_EQ(set.getSize(), 2u);
    EXPECT_EQ(copy.getSize(), 3u);
    EXPECT_EQ(text(set.GetAttributes(1), "Item"), "A:1");
    EXPECT_EQ(text(copy.GetAttributes(1), "Item"), "A:2");
}

} // namespace virtual_set_test_file
