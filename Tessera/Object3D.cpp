/*
 * Stores a triangle mesh with its materials, bounding box and placement, and derives measurements
 * and transforms from them. The placement in m_transformation acts about the centre of the
 * bounding box, so each change of the box goes on to updateShiftAndScaleTransforms, which rebuilds
 * the two shifts and their inverses. getWorldTransform and setWorldTransform convert between that
 * centred form and world coordinates. The longest triangle edge is computed only on request, from
 * the vertices and indices present at that time.
 */
#include "Tessera/Object3D.h"

#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/TypeIds.h"

#include "Keel/Exception.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace DataObjects {

namespace {

Math::Point3T<double> toDouble(const Math::Point3T<float>& p)
{
    return Math::Point3T<double>(double(p.x), double(p.y), double(p.z));
}

// Widens to double before subtracting, which keeps the differences and squares more exact than
// float would. The root is left to the caller: (0, 0, 0) and (3, 4, 0) give 25.
double squaredDistance(const Math::Point3T<float>& a, const Math::Point3T<float>& b)
{
    const Math::Point3T<double> p = toDouble(a);
    const Math::Point3T<double> q = toDouble(b);
    const double dx = p.x - q.x;
    const double dy = p.y - q.y;
    const double dz = p.z - q.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

Object3D::Object3D() = default;

Object3D::Object3D(Object3D&& other) = default;

// None of the constructors computes a bounding box; box and shifts keep their defaults until
// computeBoundingBox or setBoundingBox is called.
Object3D::Object3D(const Vertices& vertices, const Normals& normals, const Indices& indices)
    : m_vertices(vertices), m_normals(normals), m_indices(indices)
{
}

Object3D::Object3D(Vertices&& vertices, Normals&& normals, Indices&& indices)
    : m_vertices(std::move(vertices)), m_normals(std::move(normals)), m_indices(std::move(indices))
{
}

Object3D::Object3D(const Vertices& vertices, const Normals& normals, const Indices& indices,
                   const TextureUV& textureUV)
    : m_vertices(vertices), m_normals(normals), m_indices(indices), m_textureUV(textureUV)
{
}

Object3D::Object3D(Vertices&& vertices, Normals&& normals, Indices&& indices, TextureUV&& textureUV)
    : m_vertices(std::move(vertices)), m_normals(std::move(normals)), m_indices(std::move(indices)),
      m_textureUV(std::move(textureUV))
{
}

Object3D& Object3D::operator=(Object3D&& other) = default;

Object3D::~Object3D() = default;

QString Object3D::getTypeIdentifier() const
{
    return TypeIds::Asset;
}

GlobalAndFrameAttributes Object3D::getAllAttributes() const
{
    GlobalAndFrameAttributes result;
    // Only the global part is filled; the rest of the result keeps its default.
    result.global = m_attributes;
    return result;
}

std::unique_ptr<Variant> Object3D::createCopy() const
{
    return createCopyAsObject3D();
}

double Object3D::getScaling() const
{
    // Constant, because scaleVertices writes its factor into the vertices themselves.
    return 1.0;
}

bool Object3D::hasMeshes() const
{
    // Judged by the triangle indices alone; mesh names or vertices without indices do not count.
    return !m_indices.empty();
}

std::uint64_t Object3D::getTextureCount() const
{
    // The set makes materials with the same path count once. Paths are compared as text, so two
    // spellings of one file count twice. The file system is asked on each call, so the result can
    // change without a change to the object.
    QSet<QString> files;
    for (const std::shared_ptr<Core3D::MaterialData>& material : m_materials) {
        // The path as stored: one written on another system names no file here.
        if (material && QFileInfo(material->textureFile).isFile())
            files.insert(material->textureFile);
    }
    return std::uint64_t(files.size());
}

void Object3D::setMaterials(const Materials& materials)
{
    m_materials = materials;
}

void Object3D::setTextures(const Textures& textures)
{
    m_textures = textures;
}

void Object3D::setMaterialIndices(const Indices& materialIndices)
{
    m_materialIndices = materialIndices;
}

void Object3D::setMeshNames(const std::vector<QString>& meshNames)
{
    m_meshNames = meshNames;
}

void Object3D::setIndexCount(const Indices& indexCount)
{
    m_indexCount = indexCount;
}

void Object3D::setIndexOffset(const Indices& indexOffset)
{
    m_indexOffset = indexOffset;
}

void Object3D::setName(const QString& name)
{
    m_name = name;
}

void Object3D::setTransformation(const Math::Euclidean& transformation)
{
    // Taken as relative to the box centre; a transform in world coordinates belongs in
    // setWorldTransform.
    m_transformation = transformation;
}

void Object3D::setBoundingBox(const Math::BoundingBoxT<double>& boundingBox)
{
    m_boundingBox = boundingBox;
    // The shifts depend on the centre of the box and would otherwise still point at the old one.
    updateShiftAndScaleTransforms();
}

void Object3D::computeBoundingBox()
{
    Math::BoundingBoxT<double> box;
    Math::Point3T<double> minimum = box.GetMin();
    Math::Point3T<double> maximum = box.GetMax();
    for (const Math::Point3T<float>& vertex : m_vertices) {
        const Math::Point3T<double> p = toDouble(vertex);
        // The running value comes first on purpose to note: std::min and std::max return their
        // first argument when the second is NaN, so a NaN coordinate leaves the limits alone.
        minimum.x = std::min(minimum.x, p.x);
        minimum.y = std::min(minimum.y, p.y);
        minimum.z = std::min(minimum.z, p.z);
        maximum.x = std::max(maximum.x, p.x);
        maximum.y = std::max(maximum.y, p.y);
        maximum.z = std::max(maximum.z, p.z);
    }
    // Without vertices the default box is stored. The constructor takes its limits per axis,
    // minimum then maximum, not corner by corner.
    if (!m_vertices.empty())
        box = Math::BoundingBoxT<double>(minimum.x, maximum.x, minimum.y, maximum.y, minimum.z, maximum.z);
    m_boundingBox = box;
    updateShiftAndScaleTransforms();
}

void Object3D::computeMaxTriangleLength()
{
    const std::size_t vertexCount = m_vertices.size();
    double longest = 0.0;
    // Three indices make one triangle, and an incomplete one at the end is skipped: with 7 indices
    // i takes 0 and 3, and at 6 the test 8 < 7 ends the loop. Adding to i instead of subtracting
    // from the size avoids a wrap-around for an empty list.
    for (std::size_t i = 0; i + 2 < m_indices.size(); i += 3) {
        const unsigned int ia = m_indices[i];
        const unsigned int ib = m_indices[i + 1];
        const unsigned int ic = m_indices[i + 2];
        // Index lists come from files: one past the vertices is refused, not read.
        if (ia >= vertexCount || ib >= vertexCount || ic >= vertexCount)
            RTE_THROW(RTE::OutOfRangeError, QStringLiteral("Triangle index %1 exceeds the %2 vertices.")
                                                .arg(std::max({ia, ib, ic}))
                                                .arg(vertexCount));
        const Math::Point3T<float>& a = m_vertices[ia];
        const Math::Point3T<float>& b = m_vertices[ib];
        const Math::Point3T<float>& c = m_vertices[ic];
        // Squares order the same way as lengths, so a single root after the loop is enough.
        // Without triangles the result is 0.
        longest = std::max({longest, squaredDistance(a, b), squaredDistance(a, c), squaredDistance(c, b)});
    }
    m_maxTriangleLength = std::sqrt(longest);
}

void Object3D::scaleVertices(double factor)
{
    for (Math::Point3T<float>& vertex : m_vertices) {
        vertex.x = float(double(vertex.x) * factor);
        vertex.y = float(double(vertex.y) * factor);
        vertex.z = float(double(vertex.z) * factor);
    }
    // Scaling is about the origin, so the centre moves as well: x from 2 to 4 with factor 3
    // becomes 6 to 12, and the centre goes from 3 to 9. Box and shifts must follow.
    computeBoundingBox();
}

Math::Euclidean Object3D::getWorldTransform() const
{
    // Read from right to left: move the box centre to the origin, apply the transformation there,
    // move back. A pure rotation therefore turns the object in place.
    return m_shiftBackFromZero * m_transformation * m_shiftToZeroAndScale;
}

void Object3D::setWorldTransform(const Math::Euclidean& worldTransform)
{
    // Solves the product in getWorldTransform for its middle factor by cancelling the shift on
    // each side. The result fits the current box only, so set the box first; a later change of its
    // centre alters what getWorldTransform returns.
    m_transformation = m_inverseShiftBack * worldTransform * m_inverseShiftToZero;
}

Math::BoundingBoxT<double> Object3D::calculateWorldBoundingBox() const
{
    const Math::Euclidean world = getWorldTransform();
    const Math::Point3T<double>& lo = m_boundingBox.GetMin();
    const Math::Point3T<double>& hi = m_boundingBox.GetMax();
    // All eight corners are needed, since a rotation can make any of them an extreme. A box from
    // (0, 0) to (4, 2) in x and y, turned 90 degrees about z, has its centre at (2, 1) and ends up
    // from (1, -1) to (3, 3).
    const Math::Point3T<double> corners[] = {
        {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z},
        {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z},
    };
    // Starts from a transformed corner, because starting from zero would pull the origin into the
    // box.
    Math::Point3T<double> minimum = world * corners[0];
    Math::Point3T<double> maximum = minimum;
    for (const Math::Point3T<double>& corner : corners) {
        const Math::Point3T<double> p = world * corner;
        minimum.x = std::min(minimum.x, p.x);
        minimum.y = std::min(minimum.y, p.y);
        minimum.z = std::min(minimum.z, p.z);
        maximum.x = std::max(maximum.x, p.x);
        maximum.y = std::max(maximum.y, p.y);
        maximum.z = std::max(maximum.z, p.z);
    }
    return Math::BoundingBoxT<double>(minimum.x, maximum.x, minimum.y, maximum.y, minimum.z, maximum.z);
}

std::unique_ptr<Object3D> Object3D::createCopyAsObject3D() const
{
    auto copy = std::make_unique<Object3D>(m_vertices, m_normals, m_indices, m_textureUV);
    // Goes through the setter so that the copy also gets its shifts and their inverses.
    copy->setBoundingBox(m_boundingBox);
    copy->m_meshNames = m_meshNames;
    copy->m_indexCount = m_indexCount;
    copy->m_indexOffset = m_indexOffset;
    copy->m_materialIndices = m_materialIndices;
    // Copies the list but not the materials: its pointers lead to the same MaterialData objects,
    // so a change to one shows in both.
    copy->m_materials = m_materials;
    copy->m_textures = m_textures;
    copy->m_attributes = m_attributes;
    return copy;
}

void Object3D::updateShiftAndScaleTransforms()
{
    const Math::Point3T<double>& lo = m_boundingBox.GetMin();
    const Math::Point3T<double>& hi = m_boundingBox.GetMax();
    const Math::Vector3T<double> centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    // Identity rotation, whose diagonal is the scale, which stays 1.
    m_shiftToZeroAndScale = Math::Euclidean(Math::RotationMatrix3(), -centre);
    m_shiftBackFromZero = Math::Euclidean(Math::RotationMatrix3(), centre);
    // Inverted once here, so that setWorldTransform can reuse them; they must be renewed together
    // with the shifts.
    m_inverseShiftToZero = m_shiftToZeroAndScale.GetInverted();
    m_inverseShiftBack = m_shiftBackFromZero.GetInverted();
}

} // namespace DataObjects
