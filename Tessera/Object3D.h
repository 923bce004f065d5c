#pragma once

#include "Tessera/AttributesContainer.h"
#include "Tessera/MaterialData.h"
#include "Tessera/SurfaceTexture.h"
#include "Tessera/Variant.h"

#include "Keel/BoundingBoxT.h"
#include "Keel/Euclidean.h"
#include "Keel/Point3T.h"
#include "Keel/Vector3T.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace DataObjects {

// A 3-D object of triangle meshes as a stand-alone data object: vertices with normals, a
// triangle index list, materials, textures, meshes as ranges of the index list, a bounding
// box, a placement about the box centre and attributes. Nothing is derived when the geometry
// is set: the box, its shift transforms and the longest edge change only when computed or set.
// Movable, not copyable: copies come from createCopyAsObject3D.
class Object3D : public Variant
{
public:
    using Vertices = std::vector<Math::Point3T<float>>;
    using Normals = std::vector<Math::Vector3T<float>>;
    using Indices = std::vector<unsigned int>;
    using TextureUV = std::vector<std::vector<float>>;
    using Materials = std::vector<std::shared_ptr<Core3D::MaterialData>>;
    using Textures = std::vector<Core3D::SurfaceTexture>;

    Object3D();
    Object3D(Object3D&& other);
    Object3D(const Object3D&) = delete;
    Object3D(const Vertices& vertices, const Normals& normals, const Indices& indices);
    Object3D(Vertices&& vertices, Normals&& normals, Indices&& indices);
    Object3D(const Vertices& vertices, const Normals& normals, const Indices& indices, const TextureUV& textureUV);
    Object3D(Vertices&& vertices, Normals&& normals, Indices&& indices, TextureUV&& textureUV);
    Object3D& operator=(Object3D&& other);
    Object3D& operator=(const Object3D&) = delete;
    ~Object3D() override;

    QString getTypeIdentifier() const override;
    // The object's attributes as the global set; no frames, no scales.
    GlobalAndFrameAttributes getAllAttributes() const override;
    std::unique_ptr<Variant> createCopy() const override;

    const Vertices& getVertices() const { return m_vertices; }
    const Normals& getNormals() const { return m_normals; }
    const Indices& getIndices() const { return m_indices; }
    const Materials& getMaterials() const { return m_materials; }
    const Textures& getTextures() const { return m_textures; }
    const Indices& getMaterialIndices() const { return m_materialIndices; }
    const TextureUV& getTextureUV() const { return m_textureUV; }
    const std::vector<QString>& getMeshNames() const { return m_meshNames; }
    const Indices& getIndexCount() const { return m_indexCount; }
    const Indices& getIndexOffset() const { return m_indexOffset; }
    const Math::BoundingBoxT<double>& getBoundingBox() const { return m_boundingBox; }
    const Math::Euclidean& getTransformation() const { return m_transformation; }
    const Math::Euclidean& shiftToZeroAndScale() const { return m_shiftToZeroAndScale; }
    const Math::Euclidean& shiftBackFromZero() const { return m_shiftBackFromZero; }
    double getMaxTriangleLength() const { return m_maxTriangleLength; }
    Attributes& getAttributes() { return m_attributes; }
    const Attributes& getAttributes() const { return m_attributes; }

    // Always 1: the shift to zero does not scale.
    double getScaling() const;
    bool hasMeshes() const;
    // The distinct texture files, by exact path text, of the materials that name an existing file.
    std::uint64_t getTextureCount() const;

    void setMaterials(const Materials& materials);
    void setTextures(const Textures& textures);
    void setMaterialIndices(const Indices& materialIndices);
    void setMeshNames(const std::vector<QString>& meshNames);
    void setIndexCount(const Indices& indexCount);
    void setIndexOffset(const Indices& indexOffset);
    void setName(const QString& name);
    void setTransformation(const Math::Euclidean& transformation);
    // Sets the box and the shift transforms that follow from it.
    void setBoundingBox(const Math::BoundingBoxT<double>& boundingBox);

    // The axis-aligned box of the vertices (empty without vertices), and its shift transforms.
    void computeBoundingBox();
    // The longest edge of the complete triangles of the index list; 0 without one.
    void computeMaxTriangleLength();
    // Multiplies every vertex coordinate by the factor (scaling about the origin), then
    // computes the bounding box anew.
    void scaleVertices(double factor);

    // The transformation applied about the box centre.
    Math::Euclidean getWorldTransform() const;
    // Sets the transformation so that the world transform becomes the given one.
    void setWorldTransform(const Math::Euclidean& worldTransform);
    // The axis-aligned box around the eight box corners placed by the world transform.
    Math::BoundingBoxT<double> calculateWorldBoundingBox() const;

    // Geometry, box, meshes, materials (shared), textures and attributes; not the transformation,
    // the name or the longest edge.
    std::unique_ptr<Object3D> createCopyAsObject3D() const;

private:
    void updateShiftAndScaleTransforms();

    Vertices m_vertices;
    Normals m_normals;
    Indices m_indices;
    Materials m_materials;
    Textures m_textures;
    Indices m_materialIndices;
    TextureUV m_textureUV;
    Math::Euclidean m_transformation;
    Math::BoundingBoxT<double> m_boundingBox;
    Math::Euclidean m_shiftToZeroAndScale;
    Math::Euclidean m_shiftBackFromZero;
    Math::Euclidean m_inverseShiftToZero;
    Math::Euclidean m_inverseShiftBack;
    QString m_name;
    std::vector<QString> m_meshNames;
    Indices m_indexCount;
    Indices m_indexOffset;
    double m_maxTriangleLength = 0.0;
    AttributesContainer m_attributes;
};

} // namespace DataObjects
