/*
 * Keeps 3D objects either in memory or in a folder with an index file, numbered data files and one
 * transformation file. Appending writes the object record to a data file, notes its file and
 * offset in m_entries and stores transformation and attributes beside it; Close() writes the
 * entries to the index, from which a later open() reads them back. Loading goes from index entry
 * to record and then adds transformation and attributes. Transformations of later entries are kept
 * relative to entry 0, which is cached. Several entries may share one object record and differ in
 * transformation, scaling and attributes.
 */
#include "Cohort/Object3DSet.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/ReaderWriter/C_AttributeReader.h"
#include "Cohort/ReaderWriter/SideStreamFiles.h"
#include "Cohort/SetFileDesc.h"
#include "Cohort/SetProvenance.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Tessera/AttributeValue.h"
#include "Tessera/DataObjectAttributeSink.h"
#include "Tessera/SetTypeIds.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace SetApi {

namespace {

// Thirteen doubles of 8 bytes: nine for the rotation, three for the translation and one for the
// scaling, as encodeTransformation writes them. Records are found by index * 104, so another size
// would misplace the records of existing files.
constexpr qint64 TransformationBytes = 104;

// Fields of an object record read straight from its data file; every count is held against
// the bytes left in the file before anything is made for it.
class RecordFileReader
{
public:
    // The room left is measured from the current position, so the file must already stand at the
    // start of the record. It reaches to the end of the file and not of the record, as further
    // records may follow.
    explicit RecordFileReader(QFile& file) : m_file(file), m_left(std::uint64_t(file.size() - file.pos())) {}

    QByteArray bytes(std::uint64_t size)
    {
        // Tested before the buffer is made, so a damaged size cannot ask for more memory than the
        // file has bytes left.
        if (size > m_left)
            Private::throwCorruptData();
        QByteArray data(qsizetype(size), Qt::Uninitialized);
        if (m_file.read(data.data(), data.size()) != data.size())
            Private::throwCorruptData();
        m_left -= size;
        return data;
    }
    // A count of items of itemSize bytes each, at least one byte per item.
    std::uint64_t count(std::uint64_t itemSize)
    {
        const std::uint64_t n = u64();
        requireRoom(n, itemSize);
        return n;
    }
    void requireRoom(std::uint64_t n, std::uint64_t itemSize) const
    {
        // Dividing the room instead of multiplying n avoids an overflow: with 100 bytes left and
        // items of 12 bytes, 8 items pass and 9 are refused. After this test n * itemSize is known
        // to fit the room left.
        if (n > m_left / std::max<std::uint64_t>(itemSize, 1))
            Private::throwCorruptData();
    }
    // The array returned by bytes() lives until the end of the full expression, long enough for
    // the reader to take its value.
    std::uint64_t u64() { return Private::RecordReader(bytes(8).constData(), 8).u64(); }
    std::uint32_t u32() { return Private::RecordReader(bytes(4).constData(), 4).u32(); }
    QString text()
    {
        const QByteArray base64 = bytes(count(1));
        return QString::fromUtf8(QByteArray::fromBase64(base64));
    }
    std::vector<float> floats(std::uint64_t n)
    {
        // The product is formed before bytes() can test it, so n must come from count() or be a
        // small constant, as with the ten material values.
        const QByteArray data = bytes(n * 4);
        Private::RecordReader reader(data.constData(), std::size_t(data.size()));
        std::vector<float> values(n);
        for (float& value : values)
            value = reader.f32();
        return values;
    }
    std::vector<unsigned int> u32s()
    {
        const std::uint64_t n = count(4);
        const QByteArray data = bytes(n * 4);
        Private::RecordReader reader(data.constData(), std::size_t(data.size()));
        std::vector<unsigned int> values(n);
        for (unsigned int& value : values)
            value = reader.u32();
        return values;
    }

private:
    QFile& m_file;
    std::uint64_t m_left;
};

void putText(Private::RecordBytes& bytes, const QString& text)
{
    // The stored length counts the base64 characters and not those of the text: "abc" is written
    // as 4 followed by "YWJj". RecordFileReader::text() undoes both steps.
    const QByteArray base64 = text.toUtf8().toBase64();
    bytes.u64(std::uint64_t(base64.size()));
    bytes.raw(base64.constData(), std::size_t(base64.size()));
}

void putU32s(Private::RecordBytes& bytes, const std::vector<unsigned int>& values)
{
    bytes.u64(values.size());
    for (unsigned int value : values)
        bytes.u32(value);
}

QByteArray encodeTransformation(const Math::Euclidean& transformation, double scaling)
{
    const Math::RotationMatrix3& r = transformation.R();
    Private::RecordBytes bytes;
    // The order, rotation M1 to M9, translation x, y, z and then scaling, must match
    // decodeTransformation, as nothing in the record names its fields.
    for (double m : {r.M1(), r.M2(), r.M3(), r.M4(), r.M5(), r.M6(), r.M7(), r.M8(), r.M9()})
        bytes.f64(m);
    bytes.f64(transformation.T().x);
    bytes.f64(transformation.T().y);
    bytes.f64(transformation.T().z);
    bytes.f64(scaling);
    return bytes.bytes();
}

Math::Euclidean decodeTransformation(const QByteArray& record, double& scaling)
{
    // Expects a whole record of 104 bytes; readTransformation fills a short read up with zeros
    // before it comes here.
    Private::RecordReader reader(record.constData(), std::size_t(record.size()));
    double m[9];
    for (double& value : m)
        value = reader.f64();
    const double tx = reader.f64();
    const double ty = reader.f64();
    const double tz = reader.f64();
    scaling = reader.f64();
    return Math::Euclidean(Math::RotationMatrix3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]),
                           Math::Vector3T<double>(tx, ty, tz));
}

std::unique_ptr<DataObjects::Object3D> copyOf(const DataObjects::Object3D& object)
{
    // The transformation is set separately, so the copy has it whatever createCopyAsObject3D takes
    // along.
    std::unique_ptr<DataObjects::Object3D> copy = object.createCopyAsObject3D();
    copy->setTransformation(object.getTransformation());
    return copy;
}

} // namespace

const QString Object3DSet::TypeIdentifier = DataObjects::SetTypeIds::Object3D;

// m_scalings runs parallel to m_objects and starts at 1.0 for the objects given here. Those
// objects are shared with the caller and not copied, and no first transformation is noted for them
// at this point.
Object3DSet::Object3DSet(Mode mode, const QString& path,
                         const std::vector<std::shared_ptr<DataObjects::Object3D>>& objects)
    : StoredSet(mode, path, TypeIdentifier), m_objects(objects), m_scalings(objects.size(), 1.0)
{
    // A set in memory has no files to name. The qualified call states that no override of a
    // derived class is reached from the constructor.
    if (stored())
        Object3DSet::nameFiles();
}

void Object3DSet::nameFiles()
{
    m_configFile.setFileName(m_path + QStringLiteral("/config.object3d"));
}

Object3DSet::~Object3DSet()
{
    // A writer destroyed without an explicit Close() still gets its index written here. Close()
    // can throw, hence the detour through CloseInDestructor.
    Private::CloseInDestructor([this] { Close(); });
}

std::unique_ptr<Object3DSet> Object3DSet::create(const QString& path, const QString& title)
{
    RTE_VERIFY(!path.isEmpty(), QString());
    std::unique_ptr<Object3DSet> set(new Object3DSet(Mode::Stored, C_SetUtilities::PrepareSetName(path), {}));
    set->initForWriting(title);
    return set;
}

std::unique_ptr<Object3DSet> Object3DSet::open(const QString& path)
{
    RTE_VERIFY(!path.isEmpty(), QString());
    std::unique_ptr<Object3DSet> set(new Object3DSet(Mode::Stored, C_SetUtilities::PrepareSetName(path), {}));
    set->openWhole([&set] { set->initForReading(); });
    return set;
}

std::unique_ptr<Object3DSet> Object3DSet::createInMemory(const std::vector<std::shared_ptr<DataObjects::Object3D>>& objects)
{
    // Without a path, the type identifier stands in for one.
    return std::unique_ptr<Object3DSet>(new Object3DSet(Mode::InMemory, TypeIdentifier, objects));
}

std::unique_ptr<Object3DSet> Object3DSet::createInMemory(const QString& path, const QString& title)
{
    RTE_VERIFY(!path.isEmpty(), QString());
    std::unique_ptr<Object3DSet> set(new Object3DSet(Mode::InMemory, path, {}));
    // For a set in memory this writes the creation keys and turns write mode on, but opens no
    // index file.
    set->initForWriting(title);
    return set;
}

std::unique_ptr<I_Set> Object3DSet::factoryCreate(const QString& path, const QString& title)
{
    // The same as create(), with the I_Set return type under which it is registered with the
    // factory.
    return create(path, title);
}

bool Object3DSet::isObject3DSet(const I_Set& set)
{
    // Goes by the type identifier and not by the C++ class, so a true result does not prove that a
    // cast to Object3DSet would succeed.
    return set.GetTypeIdentifier() == TypeIdentifier;
}

void Object3DSet::initForWriting(const QString& title)
{
    writeCreationKeys(title, false, true);
    if (stored()) {
        Private::openDataFileForWriting(m_configFile);
        m_open = true;
        m_version = 2;
        // The count of 0 is a placeholder: Close() goes back to the start of the file and writes
        // the real header together with the entries.
        Private::RecordBytes header;
        header.u32(m_version);
        header.u32(0);
        Private::writeAll(m_configFile, header.bytes());
    }
    m_writeMode = true;
}

void Object3DSet::initForReading()
{
    m_open = readSetFile();
    // The index file keeps its name for the writer: it is read through a file of its own.
    QFile config(m_configFile.fileName());
    if (RTE::FileSystem::OpenToRead(config))
        m_open = true;
    RTE_VERIFY(m_open, QString());
    // A missing index file gives eight zero bytes here, hence version 0, and is refused by the
    // version test below even when the set file alone made m_open true.
    QByteArray header = config.isOpen() ? config.read(8) : QByteArray();
    header.resize(8, '\0');
    Private::RecordReader reader(header.constData(), 8);
    m_version = reader.u32();
    const std::uint32_t count = reader.u32();
    if (m_version != 2)
        RTE_THROW(RTE::VerificationFailed,
                  QStringLiteral("Can't read Object3DSet of version ") + QString::number(m_version));
    // The index must hold every entry it counts.
    const std::uint64_t size = std::uint64_t(config.size());
    // An entry takes 16 bytes after the 8-byte header, so 3 entries need at least 56 bytes. The
    // product is formed in 64 bits, where a 32-bit count cannot overflow it, and the test comes
    // before memory is made for the entries.
    if (size < 8 || std::uint64_t(count) * 16 > size - 8)
        Private::throwCorruptData();
    const QByteArray bytes = config.read(qint64(count) * 16);
    config.close();
    if (bytes.size() != qsizetype(count) * 16)
        Private::throwCorruptData();
    Private::RecordReader entries(bytes.constData(), std::size_t(bytes.size()));
    m_entries.resize(count);
    for (IndexEntry& entry : m_entries) {
        entry.file = entries.u32();
        // Skips the zero word that Close() writes between file number and offset.
        entries.take(4);
        entry.offset = entries.u64();
    }
    // Readers go by m_count, while appending grows m_entries; Close() brings the two together.
    // Until then getSize() and loadObject3D() do not take in objects newly appended to a stored
    // set.
    m_count = count;
}

QString Object3DSet::getFileName(unsigned int file) const
{
    return m_path + QStringLiteral("/data-") + QString::number(file) + QStringLiteral(".object3d");
}

QString Object3DSet::getTransformationFileName() const
{
    return m_path + QStringLiteral("/transformation.object3d");
}

void Object3DSet::setMaxFileSize(std::uint64_t bytes)
{
    // The limit decides when to begin a new data file and does not cap its final size:
    // appendStored() compares the size before the append, so the last record may reach past it.
    m_maxFileSize = bytes;
}

void Object3DSet::writeObject3DToFile(QFile& file, const DataObjects::Object3D& object)
{
    // The record is gathered in memory and handed over in one piece. It holds no tags, so the
    // order of the fields is the format, and loadObject3DIntern must read them in the same order.
    // Lists begin with a 64-bit count: the three vertices of a triangle take 8 + 3 * 12 = 44
    // bytes.
    Private::RecordBytes bytes;
    bytes.u64(object.getVertices().size());
    for (const auto& vertex : object.getVertices()) {
        bytes.f32(vertex.x);
        bytes.f32(vertex.y);
        bytes.f32(vertex.z);
    }
    bytes.u64(object.getNormals().size());
    for (const auto& normal : object.getNormals()) {
        bytes.f32(normal.x);
        bytes.f32(normal.y);
        bytes.f32(normal.z);
    }
    putU32s(bytes, object.getIndices());
    bytes.u64(object.getTextureUV().size());
    for (const std::vector<float>& set : object.getTextureUV()) {
        bytes.u64(set.size());
        for (float value : set)
            bytes.f32(value);
    }
    bytes.u64(object.getTextures().size());
    for (const Core3D::SurfaceTexture& texture : object.getTextures()) {
        // A texture without pixels is kept as one of size 0 by 0, so that the positions of the
        // textures after it do not shift.
        if (!texture.pixels) {
            bytes.u32(0);
            bytes.u32(0);
            continue;
        }
        bytes.u32(texture.width);
        bytes.u32(texture.height);
        // Four bytes per pixel without padding between rows, which is what the reader's quads * 4
        // expects.
        bytes.raw(reinterpret_cast<const char*>(texture.pixels.get()), std::size_t(texture.width) * texture.height * 4);
    }
    bytes.u64(object.getMaterials().size());
    for (const std::shared_ptr<Core3D::MaterialData>& shared : object.getMaterials()) {
        // An empty pointer is written as a default material, so the number and order of the
        // materials stay as they were.
        const Core3D::MaterialData material = shared ? *shared : Core3D::MaterialData();
        putText(bytes, material.name);
        for (const std::array<float, 3>* group : {&material.ambient, &material.diffuse, &material.specular})
            for (float value : *group)
                bytes.f32(value);
        bytes.f32(material.shininess);
        putText(bytes, material.textureFile);
    }
    putU32s(bytes, object.getMaterialIndices());
    bytes.u64(object.getMeshNames().size());
    for (const QString& name : object.getMeshNames())
        putText(bytes, name);
    putU32s(bytes, object.getIndexCount());
    putU32s(bytes, object.getIndexOffset());
    // Minimum corner first, then maximum: six doubles, the 48 bytes that the reader asks for.
    const Math::BoundingBoxT<double>& box = object.getBoundingBox();
    for (double value : {box.GetMin().x, box.GetMin().y, box.GetMin().z, box.GetMax().x, box.GetMax().y, box.GetMax().z})
        bytes.f64(value);
    Private::appendRecord(file, bytes.bytes());
}

std::unique_ptr<DataObjects::Object3D> Object3DSet::loadObject3DIntern(unsigned int index) const
{
    return reading([&] {
        RTE_VERIFY(index < m_count, QStringLiteral("Invalid set index"));
        const IndexEntry& entry = m_entries[index];
        const QString name = getFileName(entry.file);
        QFile file(name);
        RTE_VERIFY(RTE::FileSystem::OpenToRead(file), QStringLiteral("Can't open file for reading: ") + name);
        // An offset equal to the file size still passes; reading the first count then fails
        // because no bytes are left.
        RTE_VERIFY(entry.offset <= std::uint64_t(file.size()) && file.seek(qint64(entry.offset)),
                   QStringLiteral("Can't access Object3D %1 in file %2").arg(index).arg(name));
        RecordFileReader record(file);

        // A vertex takes 12 bytes, three floats, so count(12) bounds the number of vertices by the
        // room left. Times 3 it becomes the number of floats: 3 vertices give 9.
        const std::vector<float> vertexValues = record.floats(record.count(12) * 3);
        DataObjects::Object3D::Vertices vertices;
        vertices.reserve(vertexValues.size() / 3);
        for (std::size_t v = 0; v < vertexValues.size(); v += 3)
            vertices.emplace_back(vertexValues[v], vertexValues[v + 1], vertexValues[v + 2]);
        const std::vector<float> normalValues = record.floats(record.count(12) * 3);
        DataObjects::Object3D::Normals normals;
        normals.reserve(normalValues.size() / 3);
        for (std::size_t n = 0; n < normalValues.size(); n += 3)
            normals.emplace_back(normalValues[n], normalValues[n + 1], normalValues[n + 2]);
        DataObjects::Object3D::Indices indices = record.u32s();
        // A UV set takes at least the 8 bytes of its own count, which bounds the number of sets
        // before the vector is made.
        DataObjects::Object3D::TextureUV uvs(record.count(8));
        for (std::vector<float>& set : uvs)
            set = record.floats(record.count(4));
        auto object = std::make_unique<DataObjects::Object3D>(std::move(vertices), std::move(normals),
                                                              std::move(indices), std::move(uvs));

        DataObjects::Object3D::Textures textures(record.count(8));
        for (Core3D::SurfaceTexture& texture : textures) {
            const std::uint32_t width = record.u32();
            const std::uint32_t height = record.u32();
            // Counted before it is made bytes, where it cannot wrap around.
            const std::uint64_t quads = std::uint64_t(width) * height;
            record.requireRoom(quads, 4);
            const QByteArray pixels = record.bytes(quads * 4);
            texture = Core3D::SurfaceTexture(width, height);
            // The test covers a texture that has no pixel memory after construction, as one of
            // size 0 by 0 may; there is then nothing to copy to.
            if (texture.pixels)
                std::memcpy(texture.pixels.get(), pixels.constData(), std::size_t(pixels.size()));
        }
        object->setTextures(textures);
        // A material takes two counts and ten values at least.
        DataObjects::Object3D::Materials materials(record.count(56));
        for (std::shared_ptr<Core3D::MaterialData>& material : materials) {
            material = std::make_shared<Core3D::MaterialData>();
            material->name = record.text();
            // Ten floats in the order written: ambient at 0 to 2, diffuse at 3 to 5, specular at 6
            // to 8 and shininess at 9.
            const std::vector<float> values = record.floats(10);
            std::copy(values.begin(), values.begin() + 3, material->ambient.begin());
            std::copy(values.begin() + 3, values.begin() + 6, material->diffuse.begin());
            std::copy(values.begin() + 6, values.begin() + 9, material->specular.begin());
            material->shininess = values[9];
            material->textureFile = record.text();
        }
        object->setMaterials(materials);
        object->setMaterialIndices(record.u32s());
        std::vector<QString> names(record.count(8));
        for (QString& meshName : names)
            meshName = record.text();
        object->setMeshNames(names);
        object->setIndexCount(record.u32s());
        object->setIndexOffset(record.u32s());
        const QByteArray box = record.bytes(48);
        Private::RecordReader corners(box.constData(), 48);
        double values[6];
        for (double& value : values)
            value = corners.f64();
        // Corners in the wrong order, or a NaN, which fails every <= comparison, lead to a default
        // box and are not passed on as corners.
        if (values[0] <= values[3] && values[1] <= values[4] && values[2] <= values[5])
            object->setBoundingBox(Math::BoundingBoxT<double>(Math::Point3T<double>(values[0], values[1], values[2]),
                                                              Math::Point3T<double>(values[3], values[4], values[5])));
        else
            object->setBoundingBox(Math::BoundingBoxT<double>());
        file.close();

        // The scaling is not asked for here; loadTransformation() delivers it. The index is read
        // again in there, from the transformation file and not from the object record.
        readTransformation(index, *object, nullptr);
        DataObjects::Attributes& attributes = object->getAttributes();
        // The attributes are not part of the object record, so the object's own are cleared and
        // replaced by those of the entry. GetAttributes() enters reading() a second time, which
        // means that reading() has to allow nested calls.
        attributes.clear();
        attributes.merge(GetAttributes(index).global, true);
        return object;
    });
}

void Object3DSet::readTransformation(std::uint64_t index, DataObjects::Object3D& object, double* scaling) const
{
    QFile file(getTransformationFileName());
    // Without the file, or without a whole record for the index, the object keeps the
    // transformation it came with and scaling is left alone. A file of 250 bytes holds two whole
    // records, so index 2 returns here.
    if (!RTE::FileSystem::OpenToRead(file) || index >= std::uint64_t(file.size() / TransformationBytes))
        return;
    // Later entries cannot be resolved without entry 0, so its record is read first, whatever
    // index is wanted. The file has just been opened and stands at position 0, which is why no
    // seek is needed. Once the cache is filled, this step is skipped.
    if (!m_firstKnown) {
        QByteArray first = file.read(TransformationBytes);
        first.resize(TransformationBytes, '\0');
        double firstScaling = 1.0;
        const Math::Euclidean transformation = decodeTransformation(first, firstScaling);
        updateCache(0, transformation, firstScaling);
    }
    if (index == 0) {
        object.setTransformation(m_firstTransformation);
        if (scaling)
            *scaling = m_firstScaling;
        return;
    }
    QByteArray record;
    if (file.seek(qint64(index) * TransformationBytes))
        record = file.read(TransformationBytes);
    record.resize(TransformationBytes, '\0');
    double stored = 1.0;
    const Math::Euclidean relative = decodeTransformation(record, stored);
    // Relative times first gives the absolute transformation. With translations alone, first (1,
    // 0, 0) and relative (0, 2, 0) give (1, 2, 0). The order of the factors matters as soon as
    // rotations are involved.
    object.setTransformation(relative * m_firstTransformation);
    if (scaling)
        *scaling = stored;
}

void Object3DSet::updateCache(std::uint64_t index, const Math::Euclidean& transformation, double scaling) const
{
    // Callers pass any index, but entry 0 is the reference for the others, so the rest leave the
    // cache alone. The method is const because reading fills the cache as well as writing.
    if (index != 0)
        return;
    m_firstTransformation = transformation;
    m_firstScaling = scaling;
    m_firstKnown = true;
}

std::uint64_t Object3DSet::appendWithRelativeTransformation(const DataObjects::Object3D& object)
{
    if (!stored()) {
        // The first object becomes the reference. Later ones are kept with the transformation they
        // bring, which counts as relative to the first when they are loaded.
        if (m_objects.empty())
            updateCache(0, object.getTransformation(), object.getScaling());
        m_objects.push_back(copyOf(object));
        m_scalings.push_back(object.getScaling());
        return m_objects.size() - 1;
    }
    RTE_VERIFY(m_writeMode, QStringLiteral("Can't append a new Object3D in read-mode."));
    RTE_VERIFY(m_configFile.isOpen(), QStringLiteral("Can't append a new Object3D to a closed set."));
    // writing() encloses the whole append, and addEntry() and updateTransformation() call it again
    // from inside, so it has to allow nested calls.
    return writing([&] { return appendStored(object); });
}

std::uint64_t Object3DSet::appendStored(const DataObjects::Object3D& object)
{
    std::uint32_t fileNumber = m_entries.empty() ? 0 : m_entries.back().file;
    std::uint64_t offset = 0;
    {
        QFile current(getFileName(fileNumber));
        // The present end of the file is where the new record will start. A file that cannot be
        // opened is accepted while the set has no entries, and then only if it does not exist.
        if (RTE::FileSystem::OpenToRead(current))
            offset = std::uint64_t(current.size());
        else
            RTE_VERIFY(m_entries.empty() && !current.exists(),
                       QStringLiteral("Can't open file for reading: ") + current.fileName());
    }
    // A file exactly at the limit takes one more record: with a limit of 100, a size of 100 goes
    // on and 101 moves to the next number.
    if (offset > m_maxFileSize) {
        ++fileNumber;
        offset = 0;
    }
    QFile data(getFileName(fileNumber));
    RTE_VERIFY(data.open(QIODevice::WriteOnly | QIODevice::Append),
               QStringLiteral("Can't open file for writing: ") + data.fileName());
    // A file left from an earlier set under this name is cut where the index ends.
    if (offset == 0 && data.size() != 0)
        RTE_VERIFY(data.resize(0), QStringLiteral("Can't open file for writing: ") + data.fileName());
    writeObject3DToFile(data, object);
    // The record is whole on disk before the index counts it.
    if (!data.flush())
        RTE_THROW(RTE::FileWriteError, data, data.fileName());
    data.close();
    return addEntry({fileNumber, offset}, object.getTransformation(), object.getScaling(), object.getAttributes());
}

std::uint64_t Object3DSet::appendWithRelativeTransformation(const DataObjects::Object3D& object,
                                                            std::uint64_t sourceIndex)
{
    // The new entry points to the record of the source entry, and the mesh of the object passed in
    // is not written, so it has to match the source's. In memory, or without such a source, the
    // whole object is appended.
    if (stored() && sourceIndex < m_entries.size())
        return appendWithRelativeTransformation(sourceIndex, object.getTransformation(), object.getScaling(),
                                                object.getAttributes());
    return appendWithRelativeTransformation(object);
}

std::uint64_t Object3DSet::appendWithRelativeTransformation(std::uint64_t sourceIndex,
                                                            const Math::Euclidean& transformation, double scaling,
                                                            const DataObjects::Attributes& attributes)
{
    if (!stored()) {
        RTE_VERIFY(sourceIndex < m_objects.size(), QStringLiteral("Invalid object index ") + QString::number(sourceIndex));
        // In memory the object is copied, whereas a stored set lets a second entry point to the
        // same record. The attributes of the source are replaced and not extended.
        std::unique_ptr<DataObjects::Object3D> copy = m_objects[sourceIndex]->createCopyAsObject3D();
        copy->setTransformation(transformation);
        copy->getAttributes().clear();
        copy->getAttributes().merge(attributes, true);
        m_objects.push_back(std::move(copy));
        m_scalings.push_back(scaling);
        return m_objects.size() - 1;
    }
    RTE_VERIFY(sourceIndex < m_entries.size(), QStringLiteral("Invalid object index ") + QString::number(sourceIndex));
    RTE_VERIFY(m_writeMode && m_configFile.isOpen(), QStringLiteral("Can't append a new Object3D in read-mode."));
    return addEntry(m_entries[sourceIndex], transformation, scaling, attributes);
}

std::uint64_t Object3DSet::addEntry(IndexEntry entry, const Math::Euclidean& transformation, double scaling,
                                    const DataObjects::Attributes& attributes)
{
    // Pushed first because updateTransformation() checks the index against m_entries. If storing
    // the transformation fails, the entry is taken back, so that Close() does not write it to the
    // index.
    m_entries.push_back(entry);
    const std::uint64_t index = m_entries.size() - 1;
    try {
        updateTransformation(index, transformation, scaling);
    } catch (...) {
        m_entries.pop_back();
        throw;
    }
    writing([&] { writeEntryAttributes(DataObjects::AttributesContainer(attributes), false); });
    return index;
}

std::uint64_t Object3DSet::appendWithAbsoluteTransformation(const DataObjects::Object3D& object)
{
    // The largest 64-bit value is not below any possible entry count, so it stands for "no source
    // entry".
    return appendWithAbsoluteTransformation(object, std::uint64_t(-1));
}

std::uint64_t Object3DSet::appendWithAbsoluteTransformation(const DataObjects::Object3D& object,
                                                            std::uint64_t sourceIndex)
{
    // The object is appended as if relative and corrected afterwards. The stored value is the
    // absolute one times the inverse of the first, which loading cancels by multiplying with the
    // first again: with translations alone, first (1, 0, 0) and absolute (1, 2, 0) store (0, 2,
    // 0). Entry 0 is its own reference and needs no correction.
    const std::uint64_t index = appendWithRelativeTransformation(object, sourceIndex);
    if (index == 0)
        return index;
    RTE_VERIFY(m_firstKnown, QStringLiteral("Object3DSet::appendWithAbsoluteTransformation missing first transformation"));
    updateTransformation(index, object.getTransformation() * m_firstTransformation.GetInverted(), object.getScaling());
    return index;
}

void Object3DSet::updateTransformation(std::uint64_t index, const Math::Euclidean& transformation, double scaling)
{
    // A change of entry 0 also moves the later entries when they are loaded, since they are kept
    // relative to it.
    updateCache(index, transformation, scaling);
    if (!stored()) {
        RTE_VERIFY(index < m_objects.size(), QStringLiteral("Invalid index"));
        m_objects[index]->setTransformation(transformation);
        m_scalings[index] = scaling;
        return;
    }
    RTE_VERIFY(index < m_entries.size(), QStringLiteral("Invalid index"));
    writing([&] {
        QFile file(getTransformationFileName());
        // ReadWrite creates a missing file and keeps the records of an existing one, whereas
        // WriteOnly by itself would truncate it.
        RTE_VERIFY(file.open(QIODevice::ReadWrite), QStringLiteral("Can't store file ") + file.fileName());
        // Entry 2 occupies bytes 208 to 311, so the file must be at least 312 bytes long before
        // its record is written.
        const qint64 end = qint64(index + 1) * TransformationBytes;
        if (file.size() < end)
            RTE_VERIFY(file.resize(end), QStringLiteral("Failed to resize file ") + file.fileName());
        RTE_VERIFY(file.seek(qint64(index) * TransformationBytes),
                   QStringLiteral("Seek failed for file ") + file.fileName());
        Private::writeAll(file, encodeTransformation(transformation, scaling));
        if (!file.flush())
            RTE_THROW(RTE::FileWriteError, file, file.fileName());
    });
}

std::unique_ptr<DataObjects::Object3D> Object3DSet::loadObject3D(unsigned int index) const
{
    if (stored())
        return loadObject3DIntern(index);
    // In memory, an index past the end gives the last object and an empty set throws
    // std::out_of_range; without that test size() - 1 would wrap round. A stored set refuses a bad
    // index instead.
    if (m_objects.empty())
        throw std::out_of_range("Object3DSet is empty");
    const std::size_t at = std::min<std::size_t>(index, m_objects.size() - 1);
    std::unique_ptr<DataObjects::Object3D> copy = copyOf(*m_objects[at]);
    // Kept as a stored set keeps it: every entry but the first relative to the first.
    if (at != 0 && m_firstKnown)
        copy->setTransformation(copy->getTransformation() * m_firstTransformation);
    return copy;
}

std::unique_ptr<DataObjects::Object3D> Object3DSet::loadObject3D(std::uint64_t index) const
{
    return loadObject3D(static_cast<unsigned int>(index));
}

void Object3DSet::loadTransformation(std::uint64_t index, Math::Euclidean& transformation, double& scaling) const
{
    if (!stored()) {
        RTE_VERIFY(index < m_objects.size(), QStringLiteral("Invalid index"));
        transformation = m_objects[index]->getTransformation();
        // The same composition as in loadObject3D, without copying the object.
        if (index != 0 && m_firstKnown)
            transformation = transformation * m_firstTransformation;
        scaling = m_scalings[index];
        return;
    }
    // Checked against m_entries and not m_count, so this also works for entries appended before
    // Close(). The default object below supplies the transformation and scaling that are returned
    // when the file has no record for the index.
    RTE_VERIFY(index < m_entries.size(), QStringLiteral("Invalid index"));
    DataObjects::Object3D object;
    scaling = object.getScaling();
    reading([&] { readTransformation(index, object, &scaling); });
    transformation = object.getTransformation();
}

std::optional<unsigned int> Object3DSet::getIndex(const std::optional<RTE::TimeStamp>& stamp)
{
    if (!stamp)
        return std::nullopt;
    // Built at the first lookup and then kept, so that later lookups need not read the attributes
    // of the whole set. A set without timestamps leaves it empty and is scanned anew at the next
    // call.
    if (m_timestampIndex.empty()) {
        for (unsigned int i = 0; i < getSize(); ++i) {
            const DataObjects::GlobalAndFrameAttributes attributes = GetAttributes(i);
            const std::string& name = Attr::timestamp;
            if (attributes.global.contains(name))
                m_timestampIndex.emplace(
                    RTE::TimeStamp::FromISO8601String(attributes.global.attributeValue(name).toString()), i);
        }
    }
    const auto found = m_timestampIndex.find(*stamp);
    if (found == m_timestampIndex.end())
        return std::nullopt;
    return found->second;
}

std::unique_ptr<DataObjects::Variant> Object3DSet::load(unsigned int index) const
{
    // Sets in memory are served by loadObject3D() instead.
    if (!stored())
        RTE_THROW(RTE::Exception, QStringLiteral("Object3DSet in memory doesn't support unique ptr yet."));
    return loadObject3DIntern(index);
}

void Object3DSet::checkIndex(unsigned int index) const
{
    if (stored())
        RTE_VERIFY(index < m_count, QStringLiteral("Invalid set index"));
    else
        RTE_VERIFY(index < m_objects.size(), QStringLiteral("Invalid index"));
}

DataObjects::BufferStructureInformation Object3DSet::GetBufferStructureInformation(unsigned int index) const
{
    checkIndex(index);
    // There is no buffer layout to report for an object; the index is checked all the same, so a
    // bad one fails as it does in GetAttributes().
    return DataObjects::BufferStructureInformation();
}

DataObjects::GlobalAndFrameAttributes Object3DSet::GetAttributes(unsigned int index) const
{
    checkIndex(index);
    DataObjects::GlobalAndFrameAttributes result;
    if (!stored()) {
        result.global = DataObjects::AttributesContainer(m_objects[index]->getAttributes());
        return result;
    }
    reading([&] {
        DataObjects::DataObjectAttributeSink sink(result.global);
        attributeReader().ReadAttributes(index, sink);
    });
    // The details of the current and the source set are assigned after the stored values have been
    // read. Sets in memory have already returned above, with the object's own attributes alone.
    AssignCurrentSetAttributes(result.global, GetPath(), index, GetTypeIdentifier());
    AssignSourceSetAttributes(result.global, SetFileDesc(GetSourceSet(), 0));
    return result;
}

bool Object3DSet::isEmpty() const
{
    return getSize() == 0;
}

unsigned int Object3DSet::getSize() const
{
    return stored() ? m_count : unsigned(m_objects.size());
}

I_Set::E_SetType Object3DSet::GetSetType() const
{
    return E_SetType(0);
}

void Object3DSet::Close()
{
    if (!stored())
        return;
    // A failure in writing the index is held back until the remaining steps have run and is
    // rethrown at the end, so that it does not keep the other files open.
    std::exception_ptr failure;
    if (m_configFile.isOpen()) {
        try {
            if (m_writeMode) {
                m_count = std::uint32_t(m_entries.size());
                Private::RecordBytes index;
                index.u32(m_version);
                index.u32(m_count);
                for (const IndexEntry& entry : m_entries) {
                    index.u32(entry.file);
                    index.u32(0);
                    index.u64(entry.offset);
                }
                // Header and entries are written over the placeholder from byte 0 on. Two entries
                // give 8 + 2 * 16 = 40 bytes, the size that initForReading() requires for a count
                // of 2. A second Close() skips this block, as the file is no longer open.
                RTE_VERIFY(m_configFile.seek(0), m_configFile.fileName());
                Private::writeAll(m_configFile, index.bytes());
                RTE_VERIFY(m_configFile.flush(), m_configFile.fileName());
            }
        } catch (...) {
            failure = std::current_exception();
        }
        m_configFile.close();
    }
    closeEntryAttributes(failure);
    closeReplacement(failure);
    if (failure)
        std::rethrow_exception(failure);
}

namespace Private {

void registerObject3DSet()
{
    // open() returns a pointer to Object3DSet, so a lambda converts it to the I_Set pointer that
    // the registration takes; factoryCreate does the same for create().
    C_SetFactory::Instance().registerIdentifier(
        Object3DSet::TypeIdentifier, &Object3DSet::factoryCreate,
        [](const QString& path) -> std::unique_ptr<I_Set> { return Object3DSet::open(path); }, nullptr);
}

} // namespace Private

} // namespace SetApi
