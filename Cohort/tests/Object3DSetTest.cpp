/*
 * Exercises a set of 3D objects kept on disk or in memory: the exact bytes written, what loading
 * gives back, and which calls are refused with which message. One helper builds a known triangle
 * in memory while the fixtures produce the bytes it should have on disk, so the two must change
 * together. Where a test appends to disk and reopens, the writing set is destroyed first, which
 * completes its files. The data files hold mesh records, config.object3d gives the file and offset
 * for an entry, and transformation.object3d holds placements relative to the first entry.
 */
#include "Cohort/C_SetFactory.h"
#include "Cohort/Object3DSet.h"

#include "Keel/Exception.h"
#include "Keel/TimeStamp.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/AttributeValue.h"
#include "Tessera/GlobalAndFrameAttributes.h"

#include "PlotSetFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace object3d_set_test_file {

namespace {

using DataObjects::Object3D;
using SetApi::Object3DSet;
namespace Fixtures = PlotSetFixtures;

// The object that Fixtures::TriangleRecord(scale, meshName) stores.
std::unique_ptr<Object3D> triangle(float scale, const QString& meshName, const Math::Euclidean& transformation)
{
    Object3D::Vertices vertices;
    // The comparisons act as 0 or 1, so scale 2 gives (0, 0, 0), (2, 2, 0) and (4, 0, 2).
    // Different scales therefore give different records, which lets a test tell which mesh it
    // loaded.
    for (int v = 0; v < 3; ++v)
        vertices.emplace_back(scale * float(v), scale * float(v == 1), scale * float(v == 2));
    Object3D::Normals normals(3, Math::Vector3T<float>(0.0f, 0.0f, 1.0f));
    Object3D::TextureUV uvs(1);
    // Six values make a pair for each of the three vertices, in the single UV set: 0, 0.25 and so
    // on up to 1.25. These are exact in a float, so they can be compared without a tolerance.
    for (int f = 0; f < 6; ++f)
        uvs[0].push_back(0.25f * float(f));
    auto object = std::make_unique<Object3D>(std::move(vertices), std::move(normals), Object3D::Indices{0, 1, 2},
                                             std::move(uvs));
    Core3D::SurfaceTexture texture(1, 2);
    // The 1 by 2 texture takes four bytes a pixel, hence 8. The copy length must follow the size
    // given to the constructor, or it writes past the pixel buffer.
    std::memcpy(texture.pixels.get(), "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    object->setTextures({texture});
    auto material = std::make_shared<Core3D::MaterialData>();
    // The name has a letter outside ASCII, so comparing it after loading also checks the text
    // encoding.
    material->name = QStringLiteral("m\u00e4t");
    material->ambient = {0.5f, 1.5f, 2.5f};
    material->diffuse = {3.5f, 4.5f, 5.5f};
    material->specular = {6.5f, 7.5f, 8.5f};
    material->shininess = 9.5f;
    material->textureFile = QStringLiteral("tex.png");
    object->setMaterials({material});
    object->setMaterialIndices({0});
    object->setMeshNames({meshName});
    // A single part covers the mesh: three indices starting at offset 0, drawn with material 0.
    object->setIndexCount({3});
    object->setIndexOffset({0});
    object->setBoundingBox(Math::BoundingBoxT<double>(Math::Point3T<double>(0.0, 0.0, 0.0),
                                                      Math::Point3T<double>(2.0 * scale, scale, 2.0 * scale)));
    object->setTransformation(transformation);
    // The attribute repeats the mesh name so that a test can tell attributes stored with the
    // object from those passed for a referenced entry.
    object->getAttributes().setAttributeValue("Mesh", meshName);
    return object;
}

// Compares mesh, texture and material but neither transformation nor attributes, because those
// belong to the entry and may differ between two entries that share one mesh. Callers check them
// separately.
void expectSameMesh(const Object3D& loaded, const Object3D& original)
{
    EXPECT_EQ(loaded.getVertices().size(), original.getVertices().size());
    // A size mismatch above is reported without stopping, so the loop runs to the shorter length
    // and can't read past either list.
    for (std::size_t v = 0; v < std::min(loaded.getVertices().size(), original.getVertices().size()); ++v) {
        EXPECT_EQ(loaded.getVertices()[v].x, original.getVertices()[v].x);
        EXPECT_EQ(loaded.getVertices()[v].z, original.getVertices()[v].z);
    }
    EXPECT_EQ(loaded.getNormals().size(), original.getNormals().size());
    EXPECT_EQ(loaded.getIndices(), original.getIndices());
    EXPECT_EQ(loaded.getTextureUV(), original.getTextureUV());
    // A failed ASSERT returns from this helper only, and the calling test goes on. It is needed
    // here because the lines below index element 0.
    ASSERT_EQ(loaded.getTextures().size(), 1u);
    EXPECT_EQ(loaded.getTextures()[0].height, 2u);
    EXPECT_EQ(std::memcmp(loaded.getTextures()[0].pixels.get(), original.getTextures()[0].pixels.get(), 8), 0);
    ASSERT_EQ(loaded.getMaterials().size(), 1u);
    EXPECT_EQ(loaded.getMaterials()[0]->name, original.getMaterials()[0]->name);
    EXPECT_EQ(loaded.getMaterials()[0]->specular, original.getMaterials()[0]->specular);
    EXPECT_EQ(loaded.getMaterials()[0]->shininess, original.getMaterials()[0]->shininess);
    EXPECT_EQ(loaded.getMaterials()[0]->textureFile, original.getMaterials()[0]->textureFile);
    EXPECT_EQ(loaded.getMaterialIndices(), original.getMaterialIndices());
    EXPECT_EQ(loaded.getMeshNames(), original.getMeshNames());
    EXPECT_EQ(loaded.getIndexCount(), original.getIndexCount());
    EXPECT_EQ(loaded.getIndexOffset(), original.getIndexOffset());
    EXPECT_EQ(loaded.getBoundingBox().GetMax().x, original.getBoundingBox().GetMax().x);
    EXPECT_EQ(loaded.getBoundingBox().GetMax().y, original.getBoundingBox().GetMax().y);
}

// Builds the expected bytes of one entry in transformation.object3d: nine rotation values, three
// translation values and the scaling. That is 13 doubles, or 104 bytes.
QByteArray transformationRecord(const Math::Euclidean& t, double scaling)
{
    const Math::RotationMatrix3& r = t.R();
    return Fixtures::TransformationRecord({r.M1(), r.M2(), r.M3(), r.M4(), r.M5(), r.M6(), r.M7(), r.M8(), r.M9()},
                                          t.T().x, t.T().y, t.T().z, scaling);
}

// Gives each test its own temporary folder, deleted with the fixture, and two unrelated
// placements. Neither is the identity, so a product taken in the wrong order or left out shows up
// in the result.
class Object3DSetTest : public ::testing::Test
{
protected:
    QString setPath() const { return folder.path() + QStringLiteral("/objects"); }
    QString file(const QString& name) const { return setPath() + QLatin1Char('/') + name; }

    QTemporaryDir folder;
    const Math::Euclidean a{10.0, 20.0, 30.0, 1.0, 2.0, 3.0};
    const Math::Euclidean b{-5.0, 40.0, 0.5, -4.0, 0.0, 7.5};
};

TEST_F(Object3DSetTest, AbsoluteRelativeAndReferencedEntriesComeBack)
{
    const Math::Euclidean relative{1.0, 2.0, 3.0, 0.5, 0.5, 0.5};
    {
        // The inner scope ends the writing set before its files are read back.
        std::unique_ptr<Object3DSet> set = Object3DSet::create(setPath(), QStringLiteral("T"));
        EXPECT_EQ(set->appendWithAbsoluteTransformation(*triangle(1.0f, "first", a)), 0u);
        // The append calls return the index of the new entry, counted from 0.
        EXPECT_EQ(set->appendWithAbsoluteTransformation(*triangle(2.0f, "second", b)), 1u);
        EXPECT_EQ(set->appendWithRelativeTransformation(*triangle(3.0f, "third", relative)), 2u);
        DataObjects::AttributesContainer attributes;
        attributes.setAttributeValue("Mesh", QStringLiteral("again"));
        // This overload takes the index of an existing entry instead of an object. Entry 3 reuses
        // the mesh of entry 1 but has its own placement, scaling and attributes.
        EXPECT_EQ(set->appendWithRelativeTransformation(1, relative, 2.5, attributes), 3u);
        set->Close();
    }
    const QByteArray first = Fixtures::TriangleRecord(1.0f, "first");
    const QByteArray second = Fixtures::TriangleRecord(2.0f, "second");
    // Four entries but three records: the reference added nothing to the data file.
    EXPECT_EQ(FileTest::read(file("data-0.object3d")), first + second + Fixtures::TriangleRecord(3.0f, "third"));
    const std::uint64_t secondAt = std::uint64_t(first.size());
    const std::uint64_t thirdAt = secondAt + std::uint64_t(second.size());
    // An index entry is a file number and a byte offset. The last one repeats the offset of the
    // second record, and that is how the reference is stored.
    EXPECT_EQ(FileTest::read(file("config.object3d")),
              Fixtures::ObjectConfigFile({{0, 0}, {0, secondAt}, {0, thirdAt}, {0, secondAt}}));
    // The first placement is stored as given and later ones relative to it. An absolute b becomes
    // b * inverse(a), while a relative one is written unchanged.
    EXPECT_EQ(FileTest::read(file("transformation.object3d")),
              transformationRecord(a, 1.0) + transformationRecord(b * a.GetInverted(), 1.0) +
                  transformationRecord(relative, 1.0) + transformationRecord(relative, 2.5));

    std::unique_ptr<Object3DSet> set = Object3DSet::open(setPath());
    ASSERT_EQ(set->getSize(), 4u);
    EXPECT_EQ(set->GetTitle(), QStringLiteral("T"));
    // Loading multiplies the stored placement by that of the first entry: (b * inverse(a)) * a
    // gives b again, and a relative one gives relative * a. Entry 3 has the mesh name of entry 1.
    const std::vector<std::pair<const char*, Math::Euclidean>> expected = {
        {"first", a}, {"second", b}, {"third", relative * a}, {"second", relative * a}};
    // Runs through 3, 2, 1, 0, so the last entry is loaded before the first and its absolute
    // placement can't depend on entry 0 having been loaded earlier. The test comes before the
    // decrement takes effect, so the unsigned counter doesn't wrap inside the body.
    for (unsigned int i = unsigned(expected.size()); i-- > 0;) {
        SCOPED_TRACE(i);
        std::unique_ptr<Object3D> loaded = set->loadObject3D(i);
        // Entries 1 and 3 share the mesh of scale 2; entry 0 has scale 1 and entry 2 has scale 3.
        const float scale = i == 0 ? 1.0f : i == 2 ? 3.0f : 2.0f;
        // The identity is just a filler, since the helper ignores the transformation.
        expectSameMesh(*loaded, *triangle(scale, expected[i].first, Math::Euclidean()));
        // Inverting and multiplying back rounds, so the placement is compared with a tolerance
        // where the mesh values had to match exactly.
        EXPECT_TRUE(loaded->getTransformation().Equals(expected[i].second, 1e-9));
        EXPECT_EQ(loaded->getAttributes().attributeValue("Mesh").toString(),
                  i == 3 ? QStringLiteral("again") : QString::fromLatin1(expected[i].first));
        // The loaded object carries its position counted from 1, so entry 0 reports "1".
        EXPECT_EQ(loaded->getAttributes().attributeValue("LoadSetIndex").toString(), QString::number(i + 1));
    }
    Math::Euclidean transformation;
    double scaling = 0.0;
    // Gives the absolute placement, not the stored relative one, and the scaling unchanged.
    set->loadTransformation(3, transformation, scaling);
    EXPECT_TRUE(transformation.Equals(relative * a, 1e-9));
    EXPECT_EQ(scaling, 2.5);
    // A set that was opened is for reading; appending to it throws.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { set->appendWithAbsoluteTransformation(*triangle(1.0f, "x", a)); }),
              QStringLiteral("Can't append a new Object3D in read-mode."));
}

// The limit is compared with the file size after a record has been written, so a file may end up
// larger than the limit by part of a record.
TEST_F(Object3DSetTest, ADataFileGrowsUntilItPassesTheLimit)
{
    const std::uint64_t record = std::uint64_t(Fixtures::TriangleRecord(1.0f, "m").size());
    struct Case
    {
        const char* name;
        std::uint64_t limit;
        std::vector<Fixtures::IndexEntry> entries;
    };
    // With a record of r bytes and limit r, the first leaves the file at r, which doesn't pass the
    // limit, so the second follows at offset r. The file is then 2r and the third starts file 1.
    // With r - 1 the first record already passes the limit, and with 0 each object also gets its
    // own file.
    const std::vector<Case> cases = {
        {"a file of exactly the limit is kept", record, {{0, 0}, {0, record}, {1, 0}}},
        {"one byte more starts the next file", record - 1, {{0, 0}, {1, 0}, {2, 0}}},
        {"no limit", 0, {{0, 0}, {1, 0}, {2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the data files of the previous case, which could otherwise be mistaken for those
        // of this one.
        QDir(setPath()).removeRecursively();
        {
            std::unique_ptr<Object3DSet> set = Object3DSet::create(setPath(), QString());
            // Has to come before the first append to count for the choice of file for the second.
            set->setMaxFileSize(c.limit);
            for (int i = 0; i < 3; ++i)
                set->appendWithAbsoluteTransformation(*triangle(1.0f, "m", a));
        }
        EXPECT_EQ(FileTest::read(file("config.object3d")), Fixtures::ObjectConfigFile(c.entries));
        std::unique_ptr<Object3DSet> set = Object3DSet::open(setPath());
        // The last entry lies in a later file in each case, so loading it shows that the file
        // number is followed.
        EXPECT_EQ(set->loadObject3D(2u)->getMeshNames(), std::vector<QString>{"m"});
    }
}

// QString::arg replaces markers such as %1 wherever they stand. If the folder were inserted first
// and another arg call followed, the markers in its name would be filled in and the path would
// point elsewhere.
TEST_F(Object3DSetTest, PercentSignsInTheFolderNameAreText)
{
    const QString path = folder.path() + QStringLiteral("/objects%1%2");
    {
        std::unique_ptr<Object3DSet> set = Object3DSet::create(path, QString());
        EXPECT_EQ(set->getFileName(0), path + QStringLiteral("/data-0.object3d"));
        set->appendWithAbsoluteTransformation(*triangle(1.0f, "m", a));
    }
    EXPECT_EQ(Object3DSet::open(path)->loadObject3D(0u)->getMeshNames(), std::vector<QString>{"m"});
}

// The same rules hold without files: placements come back absolute, and a reference is combined
// with the first entry.
TEST_F(Object3DSetTest, ASetHeldInMemoryGivesBackAbsoluteTransformations)
{
    std::unique_ptr<Object3DSet> set = Object3DSet::createInMemory(std::vector<std::shared_ptr<Object3D>>{});
    set->appendWithAbsoluteTransformation(*triangle(1.0f, "first", a));
    set->appendWithAbsoluteTransformation(*triangle(2.0f, "second", b));
    // Entry 1 is asked for before entry 0, so its result doesn't rely on a previous load of the
    // first.
    EXPECT_TRUE(set->loadObject3D(1u)->getTransformation().Equals(b, 1e-9));
    EXPECT_TRUE(set->loadObject3D(0u)->getTransformation().Equals(a, 1e-9));
    // Becomes entry 2 and reuses the mesh of entry 0, which is why the last entry has the mesh
    // name "first" below.
    set->appendWithRelativeTransformation(0, b, 4.0, DataObjects::AttributesContainer());
    Math::Euclidean transformation;
    double scaling = 0.0;
    set->loadTransformation(2, transformation, scaling);
    EXPECT_TRUE(transformation.Equals(b * a, 1e-9));
    EXPECT_EQ(scaling, 4.0);
    // Beyond the end is the last entry.
    EXPECT_EQ(set->loadObject3D(9u)->getMeshNames(), std::vector<QString>{"first"});
    // Loading through the general interface is refused for a set in memory, though loadObject3D
    // works on it.
    EXPECT_THROW(set->load(0u), RTE::Exception);

    std::vector<std::shared_ptr<Object3D>> given;
    // An object handed over at creation brings no first placement into the set, even though it has
    // one itself. An absolute append has nothing to be made relative to and throws.
    given.push_back(triangle(1.0f, "given", a));
    std::unique_ptr<Object3DSet> unknownFirst = Object3DSet::createInMemory(given);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { unknownFirst->appendWithAbsoluteTransformation(*triangle(1.0f, "x", b)); }),
              QStringLiteral("Object3DSet::appendWithAbsoluteTransformation missing first transformation"));
    // The given object and the refused one are both counted, so the size is 2 after the throw.
    EXPECT_EQ(unknownFirst->getSize(), 2u);
}

TEST_F(Object3DSetTest, RefusalsNameWhatIsWrong)
{
    {
        std::unique_ptr<Object3DSet> set = Object3DSet::create(setPath(), QString());
        set->appendWithAbsoluteTransformation(*triangle(1.0f, "m", a));
        set->appendWithAbsoluteTransformation(*triangle(1.0f, "m", b));
        // While writing, the size stays 0 in spite of two appends; the entries are counted once
        // the set is opened again.
        EXPECT_EQ(set->getSize(), 0u);
        // A reference has to name an entry that was already appended, here 0 or 1.
        EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { set->appendWithRelativeTransformation(5, a, 1.0, DataObjects::AttributesContainer()); }),
                  QStringLiteral("Invalid object index 5"));
    }
    // Destroyed without Close: the index holds both entries all the same.
    std::unique_ptr<Object3DSet> set = Object3DSet::open(setPath());
    EXPECT_EQ(set->getSize(), 2u);
    // Two entries allow the indices 0 and 1, so 2 is the first invalid one. On disk it throws,
    // whereas a set in memory falls back to its last entry.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { set->loadObject3D(2u); }), QStringLiteral("Invalid set index"));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { set->GetAttributes(2); }), QStringLiteral("Invalid set index"));

    // The second argument puts version 1 into the index header, which open refuses before giving
    // out a set.
    FileTest::write(file("config.object3d"), Fixtures::ObjectConfigFile({{0, 0}}, 1));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { Object3DSet::open(setPath()); }),
              QStringLiteral("Can't read Object3DSet of version 1"));
    // A missing index is reported as version 0, not as a missing file.
    QFile::remove(file("config.object3d"));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { Object3DSet::open(setPath()); }),
              QStringLiteral("Can't read Object3DSet of version 0"));
    // The .set file lies beside the folder, not inside it, and opening without it throws as well.
    QFile::remove(setPath() + QStringLiteral(".set"));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { Object3DSet::open(setPath()); }), QString());
}

// Damage in a record shows up on loading, damage in the index on opening. Both must end in a
// VerificationFailed instead of a huge allocation or a read past the end.
TEST_F(Object3DSetTest, DamagedFilesAreRefusedCleanly)
{
    const QByteArray record = Fixtures::TriangleRecord(1.0f, "m");
    // Overwrites as many bytes as it is given in a fresh copy, so the length and the other offsets
    // stay as they are and one case can't affect the next.
    auto patched = [&](qsizetype at, const QByteArray& bytes) {
        QByteArray data = record;
        data.replace(at, bytes.size(), bytes);
        return data;
    };
    // Offsets in the record: vertices at 0, normals at 44, indices at 88, UV sets at 108,
    // textures at 148, the first texture's size at 156.
    struct Damage
    {
        // Name, index file, data file and the message expected from loading entry 0.
        const char* name;
        QByteArray config;
        QByteArray data;
        QString message;
    };
    const QString corrupt = QStringLiteral("Corrupt data.");
    // The counts at 0 and 88 take 8 bytes, the two texture sides at 156 take 4 each. Sides of 2^31
    // at four bytes a pixel make 2^64, which is 0 in 64 bits, so a check of the product alone
    // would let them through. The last two cases leave the record intact and point the index to an
    // impossible place.
    const std::vector<Damage> damages = {
        {"record cut", Fixtures::ObjectConfigFile({{0, 0}}), record.left(record.size() - 3), corrupt},
        {"huge vertex count", Fixtures::ObjectConfigFile({{0, 0}}), patched(0, Fixtures::Bytes().u64(1ull << 60)), corrupt},
        {"huge index count", Fixtures::ObjectConfigFile({{0, 0}}), patched(88, Fixtures::Bytes().u64(~0ull)), corrupt},
        {"huge texture", Fixtures::ObjectConfigFile({{0, 0}}), patched(156, Fixtures::Bytes().u32(0xFFFFFFFF).u32(0xFFFFFFFF)), corrupt},
        {"texture whose byte count wraps to 0", Fixtures::ObjectConfigFile({{0, 0}}),
         patched(156, Fixtures::Bytes().u32(0x80000000).u32(0x80000000)), corrupt},
        {"offset past the file", Fixtures::ObjectConfigFile({{0, 1ull << 40}}), record,
         QStringLiteral("Can't access Object3D 0 in file %1").arg(setPath() + "/data-0.object3d")},
        {"missing data file", Fixtures::ObjectConfigFile({{7, 0}}), record,
         QStringLiteral("Can't open file for reading: %1").arg(setPath() + "/data-7.object3d")},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        QDir(setPath()).removeRecursively();
        // The folder was just removed, and files can't be created in one that doesn't exist.
        QDir().mkpath(setPath());
        FileTest::write(setPath() + QStringLiteral(".set"), Fixtures::SetFile(setPath(), "Object3D"));
        FileTest::write(file("config.object3d"), damage.config);
        FileTest::write(file("data-0.object3d"), damage.data);
        FileTest::write(file("attributes.attr"), SideStreamFixtures::AttrFile({{}}));
        // Opening stands outside the check because it has to succeed: the index is well formed,
        // and the record isn't examined until it is loaded.
        std::unique_ptr<Object3DSet> set = Object3DSet::open(setPath());
        EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { set->loadObject3D(0u); }), damage.message);
    }

    // A cut at 6 ends inside the entry count, which takes bytes 4 to 7. A cut at 20 keeps the
    // count but not enough of what it promises.
    for (qsizetype cut : {20, 6}) {
        FileTest::write(file("config.object3d"), Fixtures::ObjectConfigFile({{0, 0}}).left(cut));
        EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { Object3DSet::open(setPath()); }), corrupt);
    }
    QByteArray hugeCount = Fixtures::ObjectConfigFile({{0, 0}});
    // The count claims 4294967295 entries where one follows. It has to be checked against the file
    // before it is used.
    hugeCount.replace(4, 4, QByteArray(Fixtures::Bytes().u32(0xFFFFFFFF)));
    FileTest::write(file("config.object3d"), hugeCount);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { Object3DSet::open(setPath()); }), corrupt);
}

TEST_F(Object3DSetTest, AnEntryWithoutATransformationRecordKeepsTheObjectsOwn)
{
    {
        std::unique_ptr<Object3DSet> set = Object3DSet::create(setPath(), QString());
        set->appendWithAbsoluteTransformation(*triangle(1.0f, "m", a));
        set->appendWithAbsoluteTransformation(*triangle(1.0f, "m", b));
    }
    QFile transformations(file("transformation.object3d"));
    // 104 bytes is exactly one record of 13 doubles, so entry 0 keeps its placement and entry 1
    // loses its own.
    ASSERT_TRUE(transformations.resize(104));
    std::unique_ptr<Object3DSet> set = Object3DSet::open(setPath());
    EXPECT_TRUE(set->loadObject3D(0u)->getTransformation().Equals(a, 1e-12));
    // The result is the identity and not b, since the mesh record in the data file doesn't contain
    // the placement.
    EXPECT_EQ(set->loadObject3D(1u)->getTransformation(), Math::Euclidean());
}

TEST_F(Object3DSetTest, AStampFindsTheFirstEntryCarryingIt)
{
    // Twelve decimals after the comma, so the stamp is two picoseconds past the second. Lower
    // precision on the way through the file or in the comparison would lose it.
    const QString early = QStringLiteral("2024-05-01T12:00:00,000000000002+02:00");
    const QString late = QStringLiteral("2024-05-01T12:00:05,5+02:00");
    {
        std::unique_ptr<Object3DSet> set = Object3DSet::create(setPath(), QString());
        // The later stamp comes first and the earlier one twice. Finding entry 1 shows that the
        // first of two equal stamps wins, and finding entry 0 that the entries needn't be in order
        // of time.
        for (const QString& stamp : {late, early, early}) {
            std::unique_ptr<Object3D> object = triangle(1.0f, "m", a);
            object->getAttributes().setAttributeValue("Timestamp", stamp);
            set->appendWithAbsoluteTransformation(*object);
        }
    }
    std::unique_ptr<Object3DSet> set = Object3DSet::open(setPath());
    EXPECT_EQ(set->getIndex(RTE::TimeStamp::FromISO8601String(early)), std::optional<unsigned int>(1));
    EXPECT_EQ(set->getIndex(RTE::TimeStamp::FromISO8601String(late)), std::optional<unsigned int>(0));
    // Neither asking without a stamp nor asking for one that is absent is an error; both give no
    // index.
    EXPECT_EQ(set->getIndex(std::nullopt), std::nullopt);
    EXPECT_EQ(set->getIndex(RTE::TimeStamp::FromISO8601String(QStringLiteral("2020-01-01T00:00:00+00:00"))),
              std::nullopt);
}

// The kind is chosen by name on creation and recognised from the files on opening, where no name
// is passed.
TEST_F(Object3DSetTest, TheFactoryCreatesAndOpensTheKind)
{
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    {
        std::shared_ptr<SetApi::I_Set> created = factory.Create(setPath(), QStringLiteral("Object3D"), false);
        // The factory returns the general interface, so appending needs the concrete type. The
        // cast gives null for another kind, and the ASSERT stops before it is used.
        auto* set = dynamic_cast<Object3DSet*>(created.get());
        ASSERT_NE(set, nullptr);
        set->appendWithAbsoluteTransformation(*triangle(1.0f, "m", a));
    }
    std::shared_ptr<SetApi::I_Set> opened = factory.Open(setPath(), false);
    EXPECT_TRUE(Object3DSet::isObject3DSet(*opened));
    EXPECT_EQ(opened->getSize(), 1u);
    EXPECT_EQ(opened->GetSetType(), SetApi::I_Set::E_SetType(0));
    // The returned object lives until the end of this statement, so the cast pointer may be
    // compared but not kept.
    EXPECT_NE(dynamic_cast<Object3D*>(opened->load(0u).get()), nullptr);
}

} // namespace

} // namespace object3d_set_test_file
