/*
 * Exercises a 3D mesh object through its geometry, placement, materials and copying, together with
 * the texture type it uses. Bounding box and longest edge are cached results: tests set vertices
 * and indices, call the compute method, then read the value. The shifts to and from zero follow
 * the box centre, and the world transform combines them with the object's own transformation, so
 * the box has to be current before world placement is read. Copies and moves are checked for which
 * of this state they carry along.
 */
#include "Tessera/Object3D.h"

#include "Tessera/GlobalAndFrameAttributes.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace object3_d_test_file {

using Core3D::MaterialData;
using Core3D::SurfaceTexture;
using DataObjects::Object3D;
using Math::BoundingBoxT;
using Math::Euclidean;
using Point = Math::Point3T<float>;
using PointD = Math::Point3T<double>;
using VectorD = Math::Vector3T<double>;

namespace {

Object3D objectWith(std::vector<Point> vertices, std::vector<unsigned int> indices = {})
{
    return Object3D(std::move(vertices), {}, std::move(indices));
}

void expectTranslation(const Euclidean& transform, const VectorD& translation)
{
    // The rotation is compared exactly, so this helper suits only transforms that are pure
    // translations.
    EXPECT_EQ(transform.R(), Math::RotationMatrix3());
    EXPECT_EQ(transform.T(), translation);
}

void expectBox(const BoundingBoxT<double>& box, const PointD& minimum, const PointD& maximum)
{
    // The tolerance absorbs rounding from rotated corners, where the cosine of a quarter turn is
    // not exactly zero in floating point.
    EXPECT_NEAR(box.GetMin().x, minimum.x, 1e-9);
    EXPECT_NEAR(box.GetMin().y, minimum.y, 1e-9);
    EXPECT_NEAR(box.GetMin().z, minimum.z, 1e-9);
    EXPECT_NEAR(box.GetMax().x, maximum.x, 1e-9);
    EXPECT_NEAR(box.GetMax().y, maximum.y, 1e-9);
    EXPECT_NEAR(box.GetMax().z, maximum.z, 1e-9);
}

std::shared_ptr<MaterialData> materialWithTexture(const QString& file)
{
    auto material = std::make_shared<MaterialData>();
    material->textureFile = file;
    return material;
}

} // namespace

TEST(Object3DTest, BoundingBoxAndShiftsOnlyWhenComputed)
{
    Object3D object = objectWith({{2, 4, 6}, {0, 0, 0}, {1, 1, 1}});
    // Passing vertices to the constructor does not compute the box. Until that is done the shift
    // is zero, so the object would not be centred.
    EXPECT_TRUE(object.getBoundingBox().IsEmpty());
    expectTranslation(object.shiftToZeroAndScale(), {0, 0, 0});

    object.computeBoundingBox();
    expectBox(object.getBoundingBox(), {0, 0, 0}, {2, 4, 6});
    // The centre of (0, 0, 0) and (2, 4, 6) is (1, 2, 3). Shifting to zero subtracts it and
    // shifting back adds it.
    expectTranslation(object.shiftToZeroAndScale(), {-1, -2, -3});
    expectTranslation(object.shiftBackFromZero(), {1, 2, 3});
    EXPECT_EQ(object.getScaling(), 1.0);
}

TEST(Object3DTest, BoundingBoxWithoutVerticesIsEmpty)
{
    Object3D object;
    // Setting a box directly also updates the shifts, here to the centre (1, 1, 1). Computing
    // afterwards replaces that box even though there are no vertices to measure.
    object.setBoundingBox(BoundingBoxT<double>(PointD(0, 0, 0), PointD(2, 2, 2)));
    expectTranslation(object.shiftBackFromZero(), {1, 1, 1});
    object.computeBoundingBox();
    EXPECT_TRUE(object.getBoundingBox().IsEmpty());
    // An empty box has the largest double as its minimum, so test IsEmpty before using the corners
    // as coordinates.
    EXPECT_EQ(object.getBoundingBox().GetMin().x, std::numeric_limits<double>::max());
    expectTranslation(object.shiftToZeroAndScale(), {0, 0, 0});
}

TEST(Object3DTest, LongestTriangleEdge)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned int> indices;
        double expected;
    };
    // A 3-4-5 triangle and a far vertex that only a leftover index names.
    const std::vector<Point> vertices{{0, 0, 0}, {3, 0, 0}, {0, 4, 0}, {100, 0, 0}};
    // Indices are read in threes and an incomplete last group is skipped. Vertex 3 lies 100 from
    // the origin, so counting a leftover would turn 5 into at least 97. In the last case the
    // second triangle 0, 3, 1 is complete and its edge from 0 to 3 gives 100. The order 2, 0, 1
    // puts the longest edge between the last and first index, which covers the closing edge.
    const Case cases[] = {
        {"one triangle", {0, 1, 2}, 5.0},
        {"edge c to b", {2, 0, 1}, 5.0},
        {"no indices", {}, 0.0},
        {"leftover entry ignored", {0, 1, 2, 3}, 5.0},
        {"leftover pair ignored", {0, 1, 2, 3, 0}, 5.0},
        {"two triangles", {0, 1, 2, 0, 3, 1}, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object3D object = objectWith(vertices, c.indices);
        object.computeMaxTriangleLength();
        EXPECT_DOUBLE_EQ(object.getMaxTriangleLength(), c.expected);
        // Having meshes depends on whether there are indices; the vertices are the same in each
        // case.
        EXPECT_EQ(object.hasMeshes(), !c.indices.empty());
    }
}

TEST(Object3DTest, TriangleIndexBeyondTheVerticesIsRefused)
{
    // Two vertices allow the indices 0 and 1, so 2 is the first value out of range.
    Object3D object = objectWith({{0, 0, 0}, {1, 0, 0}}, {0, 1, 2});
    EXPECT_EQ(thrownMessage<RTE::OutOfRangeError>([&] { object.computeMaxTriangleLength(); }),
              "Triangle index 2 exceeds the 2 vertices.");
    // The failed computation leaves the stored length at its initial zero instead of a partial
    // maximum.
    EXPECT_EQ(object.getMaxTriangleLength(), 0.0);
}

TEST(Object3DTest, WorldTransformActsAboutTheBoxCentre)
{
    Object3D object = objectWith({{0, 0, 0}, {2, 4, 6}});
    object.computeBoundingBox();

    // The first three arguments are rotation angles and the last three the translation. Without
    // rotation the shifts to and from the centre cancel, so the world transform is the plain move
    // by 10.
    object.setTransformation(Euclidean(0, 0, 0, 10, 0, 0));
    expectTranslation(object.getWorldTransform(), {10, 0, 0});
    expectBox(object.calculateWorldBoundingBox(), {10, 0, 0}, {12, 4, 6});

    // A quarter turn about z through the centre (1, 2, 3) swaps the box's x and y extents.
    object.setTransformation(Euclidean(0, 0, std::numbers::pi / 2, 0, 0, 0));
    const Euclidean world = object.getWorldTransform();
    const PointD centre = world * PointD(1, 2, 3);
    EXPECT_NEAR(centre.x, 1, 1e-12);
    EXPECT_NEAR(centre.y, 2, 1e-12);
    EXPECT_NEAR(centre.z, 3, 1e-12);
    // The half extents in x and y are 1 and 2. After the swap x runs over 1 ± 2, giving -1 to 3,
    // and y over 2 ± 1, giving 1 to 3; z keeps 0 to 6.
    expectBox(object.calculateWorldBoundingBox(), {-1, 1, 0}, {3, 3, 6});

    const Euclidean transformation = object.getTransformation();
    // The reset makes sure the transformation found afterwards was derived from the world
    // transform and is not the one left from before. Setting the world transform has to undo the
    // centring to recover it.
    object.setTransformation(Euclidean());
    object.setWorldTransform(world);
    EXPECT_TRUE(object.getTransformation().Equals(transformation, 1e-12));
    EXPECT_TRUE(object.getWorldTransform().Equals(world, 1e-12));
}

TEST(Object3DTest, ScaleVerticesAboutTheOrigin)
{
    Object3D object = objectWith({{1, 2, 3}, {3, 4, 5}});
    object.setTransformation(Euclidean(0, 0, 0, 7, 0, 0));
    // Scaling also refreshes the box and shifts without a separate compute call: the new centre is
    // (4, 6, 8). The placement is left alone, so its translation stays 7 and is not doubled.
    object.scaleVertices(2.0);
    EXPECT_EQ(object.getVertices()[0], Point(2, 4, 6));
    EXPECT_EQ(object.getVertices()[1], Point(6, 8, 10));
    expectBox(object.getBoundingBox(), {2, 4, 6}, {6, 8, 10});
    expectTranslation(object.shiftToZeroAndScale(), {-4, -6, -8});
    expectTranslation(object.getTransformation(), {7, 0, 0});
}

TEST(Object3DTest, TextureCountTakesDistinctExistingFiles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString present = folder.filePath("wood.png");
    const QString other = folder.filePath("stone.png");
    FileTest::write(present, "png");
    FileTest::write(other, "png");

    struct Case
    {
        const char* name;
        std::vector<std::shared_ptr<MaterialData>> materials;
        std::uint64_t expected;
    };
    // Only existing regular files count, each path once, and null materials are tolerated. The
    // Windows-style path ends in the name of a file that exists in the folder, yet gives 0, so
    // matching the file name alone is not enough.
    const Case cases[] = {
        {"same file twice and a missing one",
         {materialWithTexture(present), materialWithTexture(present), materialWithTexture(folder.filePath("gone.png"))},
         1},
        {"two files", {materialWithTexture(present), materialWithTexture(other)}, 2},
        {"null and empty", {nullptr, materialWithTexture("")}, 0},
        {"folder is no file", {materialWithTexture(folder.path())}, 0},
        {"windows path", {materialWithTexture("C:\\Textures\\wood.png")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object3D object;
        object.setMaterials(c.materials);
        // One texture is set in each case while the expected counts range from 0 to 2, which shows
        // that the count comes from the materials' files and not from this list.
        object.setTextures({SurfaceTexture(2, 2)});
        EXPECT_EQ(object.getTextureCount(), c.expected);
    }
}

TEST(Object3DTest, CopyDropsPlacementNameAndEdgeButSharesMaterials)
{
    Object3D object = objectWith({{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}, {0, 1, 2});
    object.computeBoundingBox();
    object.computeMaxTriangleLength();
    object.setTransformation(Euclidean(0.1, 0.2, 0.3, 1, 2, 3));
    object.setName("Bracket");
    object.setMaterials({materialWithTexture("a.png")});
    object.setTextures({SurfaceTexture(2, 3)});
    object.setMeshNames({"Body"});
    object.setIndexCount({3});
    object.setIndexOffset({0});
    object.setMaterialIndices({0});
    object.getAttributes().setAttribute(DataObjects::Attribute{"Camera", DataObjects::AttributeValue(1)});

    const std::unique_ptr<Object3D> copy = object.createCopyAsObject3D();
    EXPECT_EQ(copy->getTransformation(), Euclidean());
    // The original's longest edge is 5, but the copy starts at zero and needs its own compute call
    // before the length is used.
    EXPECT_EQ(copy->getMaxTriangleLength(), 0.0);
    EXPECT_EQ(copy->getVertices(), object.getVertices());
    EXPECT_EQ(copy->getIndices(), object.getIndices());
    expectBox(copy->getBoundingBox(), {0, 0, 0}, {3, 4, 0});
    // The shifts travel with the box, so the copy can be centred without recomputing it.
    EXPECT_EQ(copy->shiftToZeroAndScale(), object.shiftToZeroAndScale());
    EXPECT_EQ(copy->shiftBackFromZero(), object.shiftBackFromZero());
    EXPECT_EQ(copy->getMeshNames(), object.getMeshNames());
    EXPECT_EQ(copy->getIndexCount(), object.getIndexCount());
    EXPECT_EQ(copy->getIndexOffset(), object.getIndexOffset());
    EXPECT_EQ(copy->getMaterialIndices(), object.getMaterialIndices());
    // Both textures refer to the same pixel block, so writing pixels through one object would be
    // visible in the other.
    EXPECT_EQ(copy->getTextures()[0].pixels, object.getTextures()[0].pixels);
    EXPECT_TRUE(copy->getAttributes().contains("Camera"));

    // The material list is copied but its entries are shared, so a rename through the copy reaches
    // the original.
    copy->getMaterials()[0]->name = "Steel";
    EXPECT_EQ(object.getMaterials()[0]->name, "Steel");

    // Copying through the base type must still give a full object with the placement reset. The
    // reference cast throws if the result has another type.
    const std::unique_ptr<DataObjects::Variant> variant = object.createCopy();
    EXPECT_EQ(variant->getTypeIdentifier(), "Asset");
    EXPECT_EQ(dynamic_cast<const Object3D&>(*variant).getTransformation(), Euclidean());
}

TEST(Object3DTest, AttributesAsGlobalSet)
{
    Object3D object;
    object.getAttributes().setAttribute(DataObjects::Attribute{"Camera", DataObjects::AttributeValue(1)});
    // An object has no frames, so its own attributes become the global set and the frame and scale
    // lists stay empty.
    const DataObjects::GlobalAndFrameAttributes all = object.getAllAttributes();
    EXPECT_TRUE(all.global.contains("Camera"));
    EXPECT_TRUE(all.frames.empty());
    EXPECT_TRUE(all.scalesI.empty());
}

TEST(Object3DTest, MovedObjectKeepsEverything)
{
    Object3D object = objectWith({{0, 0, 0}, {2, 2, 2}}, {0, 1, 0});
    object.computeBoundingBox();
    object.setName("Part");
    Object3D moved(std::move(object));
    EXPECT_EQ(moved.getVertices().size(), 2u);
    // The shift is read without another compute call, so the derived centre has to move along with
    // the vertices.
    expectTranslation(moved.shiftBackFromZero(), {1, 1, 1});
    Object3D assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.hasMeshes());
    expectBox(assigned.getBoundingBox(), {0, 0, 0}, {2, 2, 2});
}

TEST(SurfaceTextureTest, PixelsAreZeroAndSharedByCopies)
{
    // A zero dimension gives a null pixel pointer even when the other is positive, so check the
    // pointer before reading.
    const SurfaceTexture none(0, 5);
    EXPECT_EQ(none.pixels, nullptr);
    EXPECT_EQ(SurfaceTexture().pixels, nullptr);

    SurfaceTexture texture(2, 3);
    ASSERT_NE(texture.pixels, nullptr);
    // Two by three makes six pixels. Joining the four channels with OR gives zero only if each of
    // them is zero.
    for (int i = 0; i < 6; ++i) {
        const RgbQuad& p = texture.pixels[i];
        EXPECT_EQ(p.rgbBlue | p.rgbGreen | p.rgbRed | p.rgbReserved, 0);
    }
    const SurfaceTexture copy = texture;
    EXPECT_EQ(copy.pixels, texture.pixels);
    EXPECT_EQ(copy.width, 2u);
    EXPECT_EQ(copy.height, 3u);

    SurfaceTexture moved(std::move(texture));
    EXPECT_EQ(moved.pixels, copy.pixels);
    // Moving clears the source's pointer and its width together, so the emptied texture does not
    // report a size for pixels it no longer has.
    EXPECT_EQ(texture.pixels, nullptr); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(texture.width, 0u);
}

} // namespace object3_d_test_file
