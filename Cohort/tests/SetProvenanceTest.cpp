/*
 * Checks how data remembers the set it came from: through attributes on containers and buffers
 * that name a set and an index, and through the chain of source sets that leads from a computed
 * set back to its images. The chain tests write small ".set" files into a temporary folder, and a
 * factory registration turns them into ChainSet objects that answer from the keys of these files.
 * Indices count from zero in descriptors and from one in the attribute texts, and several
 * expectations turn on that shift.
 */
#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_SetBase.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/SetFileDesc.h"
#include "Cohort/SetProvenance.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/C_Buffer.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/AttributeValue.h"

#include "SetFileFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariant>

#include <optional>

namespace set_provenance_test_file {

namespace {

using SetApi::I_Set;
using SetApi::SetFileDesc;

// A set whose kind, source set and source mapping are those of its ".set" file.
class ChainSet : public SetApi::C_SetBase
{
public:
    explicit ChainSet(const QString& path) : path(path)
    {
        // The outcome of the read becomes the open state. The keys are read once, so a file
        // changed afterwards is not seen by this object.
        open = SetApi::C_SetUtilities::ReadSetGroupVariables(path + QStringLiteral(".set"), keys);
    }
    QString GetTypeIdentifier() const override { return QStringLiteral("ProvenanceTest.Chain"); }
    QString GetPath() const override { return path; }
    QString GetTitle() const override { return QFileInfo(path).fileName(); }
    bool IsOpen() const override { return open; }
    // Closing changes nothing: IsOpen goes on telling whether the ".set" file was read.
    void Close() override {}
    bool isEmpty() const override { return false; }
    // No element files are written; 100 merely keeps the indices of the chain tests, at most 5,
    // inside the set.
    unsigned int getSize() const override { return 100; }
    E_SetType GetSetType() const override
    {
        int type = 0;
        keys.GetValue("SetType", type);
        // writeSet stores the enumerator as its number, so the cast gives the same enumerator
        // back.
        return static_cast<E_SetType>(type);
    }
    QString GetSourceSet() const override { return SetApi::C_SetUtilities::GetSourceSet(path, keys); }
    unsigned int GetSourceIndex(unsigned int index) const override
    {
        // The mapping is index * SetInc + SetStart - 1: with start 2 and increment 2, index 1
        // leads to 1 * 2 + 2 - 1 = 3 in the source.
        return static_cast<unsigned int>(SetApi::C_SetUtilities::GetSourceSetIndex(static_cast<int>(index), keys));
    }

    QString path;
    SetApi::C_DataSetParameter keys;
    bool open = false;
};

// The same text stands in GetTypeIdentifier and in the SetIdentifier line that writeSet produces;
// the three have to agree for the factory to make a ChainSet from a file.
const QString ChainKind = QStringLiteral("ProvenanceTest.Chain");

// The factory outlives the fixture, so a later test in the process meets the kind already
// registered; the exception is swallowed and the first registration goes on serving.
void registerChainKind()
{
    try {
        // Both makers build the set from its path alone; the second text handed to the first one
        // is ignored.
        SetApi::C_SetFactory::Instance().registerIdentifier(
            ChainKind, [](const QString& path, const QString&) { return std::make_unique<ChainSet>(path); },
            [](const QString& path) { return std::make_unique<ChainSet>(path); }, nullptr);
    } catch (const RTE::VerificationFailed&) {
        // Registered by an earlier test of this process.
    }
}

// Gives each test a temporary folder of its own, removed with the fixture, so that equal set names
// in different tests do not meet.
class SetProvenance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        registerChainKind();
    }
    // The factory is shared by the whole process, while the folder of this test is about to
    // vanish; a set left in the cache would belong to a path that is gone.
    void TearDown() override { SetApi::C_SetFactory::Instance().EnableCache(false); }

    QString in(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // A set of the chain kind with its folder; start and increment map its indices to the source.
    QString writeSet(const QString& name, I_Set::E_SetType type, const QString& source = QString(), int start = 1,
                     int increment = 1) const
    {
        // The folder stays empty, and the ".set" file lies beside it. With the default start 1 and
        // increment 1 an index maps to itself, and a set written without a source ends a chain.
        const QString path = in(name);
        QDir().mkpath(path);
        FileTest::write(path + QStringLiteral(".set"),
                        SetFileFixtures::DefaultFile(path.toUtf8(),
                                                     {{0, "SetType = " + QByteArray::number(type) + ";"},
                                                      {4, "SetStart = " + QByteArray::number(start) + ";"},
                                                      {5, "SetInc = " + QByteArray::number(increment) + ";"},
                                                      {7, "SetSourceSet = \"" + source.toUtf8() + "\";"}},
                                                     {"SetIdentifier = \"" + ChainKind.toUtf8() + "\";"}));
        return path;
    }

    QTemporaryDir dir;
};

QString text(const DataObjects::Attributes& attributes, const std::string& name)
{
    return attributes.attributeValue(name).toString();
}

TEST_F(SetProvenance, LoadAttributesNameTheSetAndTheOneBasedIndex)
{
    const QString setA = writeSet(QStringLiteral("SetA"), I_Set::SET_TYPE_IMAGE);
    DataObjects::AttributesContainer attributes;
    // An index from an earlier load is already present; the assignment has to replace it, or 77
    // would be read below.
    attributes.setAttributeValue(Attr::loadSetIndex, QStringLiteral("77"));
    SetApi::AssignCurrentSetAttributes(attributes, setA, 0, QStringLiteral("Kind"));
    EXPECT_EQ(text(attributes, Attr::loadSet), setA);
    EXPECT_EQ(text(attributes, Attr::loadSetIndex), QStringLiteral("1"));
    EXPECT_EQ(text(attributes, Attr::loadSetType), QStringLiteral("Kind"));
    // Read back into a descriptor, the text "1" is index 0 again.
    EXPECT_EQ(SetApi::GetSetFileDesc(attributes), SetFileDesc(setA, 0));

    // "LoadSet" of an existing set wins over "LoadFile" here, but not in getCurrentSet.
    const QString setB = writeSet(QStringLiteral("SetB"), I_Set::SET_TYPE_IMAGE);
    // SetB exists too, so both attributes name a usable set and only precedence decides between
    // them.
    attributes.setAttributeValue(Attr::loadFile, setB + QStringLiteral("/B00003.im7"));
    EXPECT_EQ(SetApi::GetSetFileDesc(attributes), SetFileDesc(setA, 0));
    const std::shared_ptr<I_Set> current = SetApi::getCurrentSet(attributes);
    ASSERT_TRUE(current);
    EXPECT_EQ(QFileInfo(current->GetPath()).absoluteFilePath(), QFileInfo(setB).absoluteFilePath());
}

TEST_F(SetProvenance, LoadFileGivesFolderAndNumberOfTheBufferFile)
{
    struct Case
    {
        QString file;
        unsigned int index;
    };
    for (const Case& c : {Case{QStringLiteral("B00005.im7"), 4}, Case{QStringLiteral("B00001.vc7"), 0},
                          Case{QStringLiteral("B00000.im7"), 0}, Case{QStringLiteral("Bxyz.im7"), 0}}) {
        // No set is written in this test: folder and index come from the text of the path alone.
        // B00005 gives 5 - 1 = 4; number 0 does not go below zero but gives 0, as does a name
        // without a number.
        DataObjects::AttributesContainer attributes;
        attributes.setAttributeValue(Attr::loadFile, in(QStringLiteral("SetA/")) + c.file);
        EXPECT_EQ(SetApi::GetSetFileDesc(attributes), SetFileDesc(in(QStringLiteral("SetA")), c.index))
            << qPrintable(c.file);
    }
    // Without a load attribute the descriptor is the default one, and no set is handed out.
    EXPECT_EQ(SetApi::GetSetFileDesc(DataObjects::AttributesContainer()), SetFileDesc());
    EXPECT_FALSE(SetApi::getCurrentSet(DataObjects::AttributesContainer()));
}

TEST_F(SetProvenance, CurrentSetOfABufferCutsAtEitherSeparator)
{
    struct Case
    {
        QString loadFile;
        QString set;
    };
    // The last separator of either sort is the place to cut, in the mixed path the slash behind
    // SetA. A bare file name has nothing to cut and comes back whole.
    for (const Case& c :
         {Case{QStringLiteral("D:\\P\\SetA\\B00002.im7"), QStringLiteral("D:\\P\\SetA")},
          Case{QStringLiteral("D:/P/SetA/B00002.im7"), QStringLiteral("D:/P/SetA")},
          Case{QStringLiteral("D:/P\\SetA/B00002.im7"), QStringLiteral("D:/P\\SetA")},
          Case{QStringLiteral("B00002.im7"), QStringLiteral("B00002.im7")}, Case{QString(), QString()}}) {
        BufferApi::C_Buffer buffer;
        // For the empty case the attribute is left out altogether instead of being stored as an
        // empty text.
        if (!c.loadFile.isEmpty()) {
            ASSERT_TRUE(BufferApi::C_BufferAttributes(&buffer).SetString(Attr::loadFile, c.loadFile));
        }
        EXPECT_EQ(SetApi::GetCurrentSet(buffer), c.set) << qPrintable(c.loadFile);
    }
}

TEST_F(SetProvenance, SourceAndMultiSetAttributesAreOneBased)
{
    // Index 9 is written as "10" and 0 as "1". The two pairs use different names, so one container
    // can hold both.
    DataObjects::AttributesContainer attributes;
    SetApi::AssignSourceSetAttributes(attributes, SetFileDesc(QStringLiteral("/p/S"), 9));
    SetApi::AssignMultiSetAsSingleSetAttributes(attributes, SetFileDesc(QStringLiteral("/p/M"), 0));
    EXPECT_EQ(text(attributes, Attr::sourceSet), QStringLiteral("/p/S"));
    EXPECT_EQ(text(attributes, Attr::sourceSetIndex), QStringLiteral("10"));
    EXPECT_EQ(text(attributes, Attr::multiSetProcessedAsSingleSet), QStringLiteral("/p/M"));
    EXPECT_EQ(text(attributes, Attr::multiSetProcessedAsSingleSetIndex), QStringLiteral("1"));

    BufferApi::C_Buffer buffer;
    SetApi::AssignCurrentSetAttributes(buffer, QStringLiteral("/p/L"), 2, QStringLiteral("K"));
    EXPECT_EQ(BufferApi::C_BufferAttributes(&buffer).GetString(Attr::loadSetIndex), QStringLiteral("3"));
}

TEST_F(SetProvenance, CurrentSetAttributesOfABufferAreTextWhetherNewOrReplaced)
{
    // The fresh buffer has none of the three names and the held one has two, so the loop covers
    // creating, replacing and a mix of both.
    BufferApi::C_Buffer fresh;
    BufferApi::C_Buffer held;
    BufferApi::C_BufferAttributes heldAttributes(&held);
    ASSERT_TRUE(heldAttributes.SetString(Attr::loadSet, QStringLiteral("/old/Set")));
    ASSERT_TRUE(heldAttributes.SetString(Attr::loadSetIndex, QStringLiteral("99")));
    for (BufferApi::C_Buffer* buffer : {&fresh, &held}) {
        SetApi::AssignCurrentSetAttributes(*buffer, QStringLiteral("/p/L"), 0, QStringLiteral("K"));
        BufferApi::C_BufferAttributes attributes(buffer);
        EXPECT_EQ(attributes.GetString(Attr::loadSet), QStringLiteral("/p/L"));
        EXPECT_EQ(attributes.GetString(Attr::loadSetIndex), QStringLiteral("1"));
        EXPECT_EQ(attributes.GetString(Attr::loadSetType), QStringLiteral("K"));
        // The stored type is checked as well, since the text read above does not tell how the
        // value is kept.
        EXPECT_EQ(buffer->GetAttribute(Attr::loadSet)->GetType(), BufferApi::AT_STRING);
    }

    // A plane under one of the names is not silently turned into text.
    BufferApi::C_Buffer planes;
    ASSERT_NE(planes.CreateAttributePlane(Attr::loadSetType, 2, 1, BufferApi::DT_WORD), nullptr);
    // Only the plane is checked after the exception; nothing is promised about the other two
    // names.
    EXPECT_THROW(SetApi::AssignCurrentSetAttributes(planes, QStringLiteral("/p/L"), 0, QStringLiteral("K")),
                 RTE::Exception);
    EXPECT_EQ(planes.GetAttribute(Attr::loadSetType)->GetType(), BufferApi::AT_PLANE);
}

TEST_F(SetProvenance, SourceChainIsWalkedWithTheIndexMappedAtEveryStep)
{
    // V1 and V2 have different starts and increments, so a forgotten step shows: without the
    // mapping of V2, or without that of V1, the index would end at 3 instead of 5.
    const QString images = writeSet(QStringLiteral("Images"), I_Set::SET_TYPE_IMAGE);
    const QString v1 = writeSet(QStringLiteral("V1"), I_Set::SET_TYPE_VECTOR, images, 3, 1);
    const QString v2 = writeSet(QStringLiteral("V2"), I_Set::SET_TYPE_VECTOR, v1, 2, 2);
    const QString v3 = writeSet(QStringLiteral("V3"), I_Set::SET_TYPE_VECTOR, v2, 1, 1);

    // V3 element 1 -> V2 element 1 -> V1 element 1 + 2 = 3 -> images element 2 + 3 = 5.
    const std::optional<SetFileDesc> found = SetApi::GetSourceFile(v3, 1, I_Set::SET_TYPE_IMAGE);
    ASSERT_TRUE(found);
    EXPECT_EQ(QFileInfo(found->path).absoluteFilePath(), QFileInfo(images).absoluteFilePath());
    EXPECT_EQ(found->index, 5u);

    // The starting set is never the answer, also when it has the wanted kind.
    EXPECT_FALSE(SetApi::GetSourceFile(images, 0, I_Set::SET_TYPE_IMAGE));
    // A path without a set gives no answer rather than an exception.
    EXPECT_FALSE(SetApi::GetSourceFile(in(QStringLiteral("Nowhere")), 0, I_Set::SET_TYPE_IMAGE));

    // The same walk from an open set instead of a path.
    const std::shared_ptr<I_Set> v3Set = SetApi::C_SetFactory::Instance().Open(v3, false);
    EXPECT_EQ(QFileInfo(SetApi::GetSourceSet(*v3Set, I_Set::SET_TYPE_IMAGE)->GetPath()).absoluteFilePath(),
              QFileInfo(images).absoluteFilePath());
    EXPECT_EQ(QFileInfo(SetApi::getImageSourceSet(*v3Set)->GetPath()).absoluteFilePath(),
              QFileInfo(images).absoluteFilePath());
    const std::shared_ptr<I_Set> imageSet = SetApi::C_SetFactory::Instance().Open(images, false);
    // Unlike GetSourceFile, this call may answer with the starting set: an image set is its own
    // image source.
    EXPECT_EQ(SetApi::getImageSourceSet(*imageSet)->GetPath(), imageSet->GetPath());
    EXPECT_EQ(QFileInfo(SetApi::GetSourceSetPath(v1)).absoluteFilePath(), QFileInfo(images).absoluteFilePath());

    DataObjects::AttributesContainer computed;
    // The walk can also start from attributes: V2 index 1 is stored as "2", read back as 1 and
    // mapped to 3 in V1 and 5 in the images.
    SetApi::AssignSourceSetAttributes(computed, SetFileDesc(v2, 1));
    const SetFileDesc source = SetApi::GetSourceSet(computed);
    EXPECT_EQ(QFileInfo(source.path).absoluteFilePath(), QFileInfo(images).absoluteFilePath());
    EXPECT_EQ(source.index, 5u);
}

TEST_F(SetProvenance, ChainThatComesBackEndsWithoutAnswer)
{
    // A leads into the loop of B and C without being part of it. A walk that watched only for its
    // starting set would never end here.
    const QString a = in(QStringLiteral("A"));
    const QString b = in(QStringLiteral("B"));
    const QString c = in(QStringLiteral("C"));
    writeSet(QStringLiteral("A"), I_Set::SET_TYPE_VECTOR, b);
    writeSet(QStringLiteral("B"), I_Set::SET_TYPE_VECTOR, c);
    writeSet(QStringLiteral("C"), I_Set::SET_TYPE_VECTOR, b);

    EXPECT_FALSE(SetApi::GetSourceFile(a, 0, I_Set::SET_TYPE_IMAGE));
    const std::shared_ptr<I_Set> setA = SetApi::C_SetFactory::Instance().Open(a, false);
    // The failure looks different for each overload: a reference gives a set object that is not
    // open, a shared pointer gives an empty result. Callers have to test for the right one.
    EXPECT_FALSE(SetApi::GetSourceSet(*setA, I_Set::SET_TYPE_IMAGE)->IsOpen());
    EXPECT_FALSE(SetApi::GetSourceSet(setA, I_Set::SET_TYPE_IMAGE));
    EXPECT_FALSE(SetApi::getImageSourceSet(*setA)->IsOpen());
}

TEST_F(SetProvenance, ImageLikeSetTypes)
{
    // Recordings count as images while RGB does not, and the comparison heeds upper and lower
    // case.
    EXPECT_TRUE(SetApi::isImageLikeSetType(QStringLiteral("SET_TYPE_ID_IMAGE")));
    EXPECT_TRUE(SetApi::isImageLikeSetType(QStringLiteral("SET_TYPE_ID_RECORDING")));
    EXPECT_FALSE(SetApi::isImageLikeSetType(QStringLiteral("SET_TYPE_ID_RGB")));
    EXPECT_FALSE(SetApi::isImageLikeSetType(QStringLiteral("set_type_id_image")));
}

TEST_F(SetProvenance, DescriptorTravelsInQtVariants)
{
    // The lookup succeeds only if the type is registered under this full name, namespace included.
    const QMetaType type = QMetaType::fromName("SetApi::SetFileDesc");
    ASSERT_TRUE(type.isValid());
    const QVariant value = QVariant::fromValue(SetFileDesc(QStringLiteral("/p/S"), 3));
    EXPECT_EQ(value.value<SetFileDesc>(), SetFileDesc(QStringLiteral("/p/S"), 3));
    // The paths differ only in the case of the last letter, which is enough to make the
    // descriptors unequal.
    EXPECT_NE(value.value<SetFileDesc>(), SetFileDesc(QStringLiteral("/p/s"), 3));
    // The default descriptor, which GetSetFileDesc gives for data without load attributes, can be
    // told apart by IsValid.
    EXPECT_FALSE(SetFileDesc().IsValid());
}

} // namespace

} // namespace set_provenance_test_file
