# Python entry points onto the native functions of the package's extension
# modules, bound through their capsule tables like any other importer. Every
# library object made here is deleted before the call returns.
from cython.operator cimport dereference, preincrement
from libc.string cimport memcpy, memset
from libcpp.map cimport map
from libcpp.memory cimport unique_ptr
from libcpp.string cimport string
from libcpp.utility cimport move
from libcpp.vector cimport vector

from brindle.io.attribute cimport (decode_buffer_attributes, decode_frame_attributes, decode_new_attributes,
                                   encode_buffer_attributes, encode_frame_attributes, encode_new_attributes)
from brindle.io.component cimport decode_components, encode_component, encode_components
from brindle.io.errors cimport raise_library_error
from brindle.io.glean cimport decode_buffer
from brindle.io.grid cimport decode_grid, encode_grid
from brindle.io.inscribe cimport encode_any_buffer
from brindle.io.particle_field cimport C_ParticleFieldSet, Particle, ParticleField
from brindle.io.paths cimport sanitize_set_path, set_path_to_write
from brindle.io.plane cimport decode_plane, encode_plane, owning_encode_plane
from brindle.io.qt cimport QString, from_qstring, to_qstring
from brindle.io.scale cimport decode_frame_scales, decode_scale, encode_frame_scales, encode_scale
from brindle.io.stratum cimport (AT_DOUBLE, AT_FLOAT, AT_INT, AT_PLANE, AT_SCALE, AT_STRING, AT_UINT, AT_VOLUME,
                                 AT_WORD, AttributeMap, C_AttributeBaseParam, C_AttributeFactory, CreateBuffer,
                                 CreateImageFrame, CreatePlane, CreateVectorFrame2C, CreateVectorFrame3C, DT_WORD,
                                 E_AttributeType, E_DataType, FileParameters, ImportBuffer, I_Attribute, I_AttributeBase, I_AttributePlane,
                                 I_AttributeScale, I_Buffer, I_Frame, I_FrameImage, I_FrameVector, I_PlaneBase,
                                 cross_cast, TextAttribute, FloatAttribute, DoubleAttribute, IntAttribute,
                                 WordAttribute, UnsignedAttribute, PlaneAttribute, ScaleAttribute)
from brindle.io.tessera cimport (AV_DOUBLE_LIST, AV_FLOAT_LIST, AV_INT32, AV_INT32_LIST, AV_STRING, AV_UINT16_LIST,
                                 Attribute, AttributesContainer, DoubleList, FloatList, IntList, WordList)
from brindle.io.trellis cimport LinearScale
from brindle.io.type_mapper cimport is_convertible_to_norix_type, np_to_norix_type


cdef extern from "throwing.h" namespace "brindle::probe":
    void throw_exception "brindle::probe::throwException" (const string& kind, const string& message) \
        except +raise_library_error


cdef extern from "gapped_buffer.h" namespace "brindle::probe":
    cppclass GappedBuffer(I_Buffer):
        GappedBuffer(int missing, int claimed_vector)


cdef extern from "foreign_plane.h" namespace "brindle::probe":
    cppclass BoolPlane(I_PlaneBase):
        BoolPlane(unsigned width, unsigned height)
    cppclass BoolPlaneAttribute(I_AttributeBase):
        BoolPlaneAttribute(const string& name, unsigned width, unsigned height)



cdef extern from "global_scalar.h" namespace "brindle::probe":
    void write_global_typed_scalar "brindle::probe::writeGlobalTypedScalar" (const string& path,
                                                                             const string& name) \
        except +raise_library_error


cdef extern from "lock_probe.h" namespace "brindle::probe":
    void register_lock_probe "brindle::probe::registerLockProbe" () except +raise_library_error
    int lock_held_in_last_call "brindle::probe::lockHeldInLastCall.load" ()


cdef extern from "Stratum/DataType.h" namespace "BufferApi":
    size_t GetDataTypeSize(E_DataType type)


cdef extern from "Tessera/ParticleFieldMemoryManager.h":
    bint particle_memory_active "DataObjects::ParticleFieldMemoryManager::m_memoryManagerActive"
    unsigned long long particle_memory_limit "DataObjects::ParticleFieldMemoryManager::m_maximumMemoryOfSnapshots"


def library_failure(kind, message):
    """Lets a library call end with an exception of the kind named ("pending": with a
    Python KeyError set before the throw; anything unknown: an int)."""
    throw_exception(kind.encode(), message.encode())


def global_typed_scalar_file(path, name):
    """Writes an IM7 file of one 3 x 2 frame whose buffer holds the global typed scalar of the name
    (float values 0, 0.5 ... 2.5), through the library's export."""
    write_global_typed_scalar(str(path).encode("utf-8"), name.encode("latin-1"))


def use_lock_probe():
    """Registers the file type LOCKPROBE (lock_probe.h), once per process."""
    register_lock_probe()


def lock_held():
    """Whether the last import or export of a LOCKPROBE file ran with the interpreter lock
    held (None before the first)."""
    cdef int held = lock_held_in_last_call()
    return None if held < 0 else bool(held)


def decode_gapped_buffer(arrays, int missing, int claimed_vector=-1, attributes=None):
    """The Buffer that decode_buffer makes of a buffer of one image frame per 2-D array
    (as its PIXEL) whose frame at index missing is hidden and whose frame at index
    claimed_vector is said to be a vector frame, with the given buffer attributes."""
    cdef GappedBuffer* buffer = new GappedBuffer(missing, claimed_vector)
    cdef I_FrameImage* frame
    try:
        if attributes:
            encode_buffer_attributes(buffer[0], attributes)
        for array in arrays:
            frame = CreateImageFrame(DT_WORD, array.shape[1], array.shape[0], 1)
            if frame == NULL:
                raise RuntimeError("no image frame")
            buffer.AddFrame(frame)
            frame.CreateMask()
            encode_component(frame[0], b"PIXEL", array)
        return decode_buffer(buffer[0])
    finally:
        del buffer


def any_buffer(input):
    """The Buffer that decode_buffer makes of what encode_any_buffer encodes of input."""
    cdef unique_ptr[I_Buffer] buffer = move(encode_any_buffer(input))
    return decode_buffer(buffer.get()[0])


def set_path(path):
    return from_qstring(sanitize_set_path(path))


def scale_round_trip(scale):
    return decode_scale(encode_scale(scale))


def encode_scale_fields(scale):
    """The factor, offset, unit and description of the library scale made of scale."""
    cdef LinearScale encoded = encode_scale(scale)
    return (encoded.getFactor(), encoded.getOffset(),
            from_qstring(encoded.getUnit()), from_qstring(encoded.getDescription()))


def data_type(dtype):
    return <int>np_to_norix_type(dtype)


def is_convertible(dtype):
    return is_convertible_to_norix_type(dtype)


def image_frame(int data_type, depth, height, width, components=None, scales=None, component=None):
    """Makes an image frame of that data type code and size with its mask, writes into
    it the components (a mapping), the frame scales and one component given as (name,
    array), in this order, and returns (components, frame scales) read back from it."""
    cdef I_FrameImage* frame = CreateImageFrame(<E_DataType>data_type, width, height, depth)
    if frame == NULL:
        raise RuntimeError("no image frame")
    try:
        return fill_and_read(frame[0], components, scales, component)
    finally:
        del frame


def frame_scales_after_failed_write(scales, failing):
    """The scales of an image frame that got scales and then failed to take failing,
    with the error of that failure."""
    cdef I_FrameImage* frame = CreateImageFrame(DT_WORD, 2, 2, 1)
    if frame == NULL:
        raise RuntimeError("no image frame")
    try:
        encode_frame_scales(frame[0], scales)
        try:
            encode_frame_scales(frame[0], failing)
        except Exception as error:
            return decode_frame_scales(frame[0]), error
        raise AssertionError("the scales were written")
    finally:
        del frame


def vector_frame(three, depth, height, width, choices, components=None, grid=None):
    """Makes a vector frame of 2 or 3 components with its mask, writes the components
    and the grid into it, and returns (components, grid, choices) read back from it."""
    cdef I_FrameVector* frame
    if three:
        frame = CreateVectorFrame3C(width, height, depth, choices)
    else:
        frame = CreateVectorFrame2C(width, height, depth, choices)
    try:
        read = fill_and_read(frame[0], components, None, None)
        if grid is not None:
            encode_grid(frame[0], grid)
        return read[0], decode_grid(frame[0]), frame.GetNumberOfChoices()
    finally:
        del frame


cdef fill_and_read(I_Frame& frame, components, scales, component):
    frame.CreateMask()
    if components is not None:
        encode_components(frame, components)
    if scales is not None:
        encode_frame_scales(frame, scales)
    if component is not None:
        encode_component(frame, component[0].encode("latin-1"), component[1])
    return decode_components(frame), decode_frame_scales(frame)


cdef bytes plane_bytes(I_PlaneBase& plane, size_t item_size):
    return (<char*>plane.GetData())[:plane.GetWidth() * plane.GetHeight() * item_size]


cdef I_PlaneBase* library_plane(int data_type, unsigned width, unsigned height, const unsigned char[:] raw) except NULL:
    """A new plane of the library whose element block holds raw (or zeros)."""
    cdef I_PlaneBase* plane = CreatePlane(<E_DataType>data_type, width, height)
    if plane == NULL:
        raise RuntimeError("no plane")
    if raw is not None and raw.shape[0]:
        memcpy(plane.GetData(), &raw[0], raw.shape[0])
    return plane


def plane_from_array(array, size_t item_size):
    """(data type, width, height, element bytes) of the plane that the array becomes."""
    cdef I_PlaneBase* plane = owning_encode_plane(array)
    try:
        return <int>plane.GetDataType(), plane.GetWidth(), plane.GetHeight(), plane_bytes(plane[0], item_size)
    finally:
        del plane


def fill_plane(int data_type, unsigned width, unsigned height, array, size_t item_size):
    """The element bytes of a new plane of that type and size after the array was written into it."""
    cdef I_PlaneBase* plane = library_plane(data_type, width, height, None)
    try:
        encode_plane(plane[0], array)
        return plane_bytes(plane[0], item_size)
    finally:
        del plane


def array_from_plane(int data_type, unsigned width, unsigned height, raw=None):
    """The array of a plane holding raw; the plane is zeroed and deleted before the return."""
    cdef I_PlaneBase* plane = library_plane(data_type, width, height, raw)
    try:
        return decode_plane(plane[0])
    finally:
        memset(plane.GetData(), 0, len(raw or b""))
        del plane


def plane_after_array_write(int data_type, unsigned width, unsigned height, raw, size_t item_size):
    """The element bytes of the plane after its decoded array was overwritten."""
    cdef I_PlaneBase* plane = library_plane(data_type, width, height, raw)
    try:
        array = decode_plane(plane[0])
        array[...] = 0
        return plane_bytes(plane[0], item_size)
    finally:
        del plane


def array_from_bool_plane(unsigned width, unsigned height):
    cdef BoolPlane* plane = new BoolPlane(width, height)
    try:
        return decode_plane(plane[0])
    finally:
        del plane


cdef I_AttributeBase* make_attribute(object name, str kind, value) except NULL:
    """A new attribute object of the kind named, owned by the caller."""
    cdef string key = name if isinstance(name, bytes) else name.encode("utf-8")
    if kind == "bool plane":
        return new BoolPlaneAttribute(key, value[0], value[1])
    kinds = {"double": AT_DOUBLE, "float": AT_FLOAT, "int": AT_INT, "string": AT_STRING, "uint": AT_UINT,
             "word": AT_WORD, "plane": AT_PLANE, "no plane": AT_PLANE, "scale": AT_SCALE, "volume": AT_VOLUME}
    cdef E_AttributeType attribute_type = kinds[kind]
    cdef C_AttributeBaseParam* param = new C_AttributeBaseParam(key)
    cdef I_AttributeBase* attribute
    try:
        attribute = C_AttributeFactory.GetInstance().CreateAttribute(attribute_type, param[0])
    finally:
        del param
    try:
        if kind == "double":
            cross_cast[DoubleAttribute](attribute).Set(value)
        elif kind == "float":
            cross_cast[FloatAttribute](attribute).Set(value)
        elif kind == "int":
            cross_cast[IntAttribute](attribute).Set(value)
        elif kind == "uint":
            cross_cast[UnsignedAttribute](attribute).Set(value)
        elif kind == "word":
            cross_cast[WordAttribute](attribute).Set(value)
        elif kind == "string":
            cross_cast[TextAttribute](attribute).Set(to_qstring(value))
        elif kind == "scale":
            cross_cast[ScaleAttribute](attribute).SetScale(encode_scale(value))
        elif kind == "plane":
            cross_cast[PlaneAttribute](attribute).SetPlane(library_plane(value[0], value[1], value[2], value[3]))
    except BaseException:
        del attribute
        raise
    return attribute


cdef class ProbeBuffer:
    """A buffer with one image frame, attribute objects made to order on either."""
    cdef I_Buffer* buffer
    cdef I_Frame* frame

    def __cinit__(self, buffer_attributes=(), frame_attributes=()):
        self.buffer = CreateBuffer()
        cdef I_FrameImage* frame = CreateImageFrame(DT_WORD, 2, 2, 1)
        if frame == NULL:
            raise RuntimeError("no image frame")
        self.buffer.AddFrame(frame)
        self.frame = self.buffer.GetFrame(0)
        for name, kind, value in buffer_attributes:
            self.buffer.AddAttribute(make_attribute(name, kind, value))
        for name, kind, value in frame_attributes:
            self.frame.AddAttribute(make_attribute(name, kind, value))

    def __dealloc__(self):
        del self.buffer

    def decode(self, frame=False):
        return decode_frame_attributes(self.frame[0]) if frame else decode_buffer_attributes(self.buffer[0])

    def encode(self, mapping, frame=False):
        if frame:
            encode_frame_attributes(self.frame[0], mapping)
        else:
            encode_buffer_attributes(self.buffer[0], mapping)

    def glean(self):
        """The Buffer that decode_buffer makes of this buffer."""
        return decode_buffer(self.buffer[0])

    def kinds(self, frame=False):
        """Attribute type code of every attribute, by name as stored (UTF-8)."""
        cdef AttributeMap attributes = self.frame.GetAttributes() if frame else self.buffer.GetAttributes()
        return {entry.first.decode("utf-8"): <int>entry.second.GetType() for entry in attributes}


cdef class ProbeAttributeSet:
    """A data-object attribute set filled with typed values."""
    cdef AttributesContainer attributes

    def __init__(self, entries=()):
        cdef string key
        cdef vector[double] doubles
        cdef vector[float] singles
        cdef vector[int] integers
        cdef vector[unsigned short] words
        for name, kind, value in entries:
            key = name if isinstance(name, bytes) else name.encode("utf-8")
            if kind == "string":
                self.attributes.setAttributeValue(key, to_qstring(value))
            elif kind == "int32":
                self.attributes.setAttributeValue(key, <int>value)
            elif kind == "double":
                self.attributes.setAttributeValue(key, <double>value)
            elif kind == "double list":
                doubles = value
                self.attributes.setAttributeValue(key, doubles)
            elif kind == "float list":
                singles = value
                self.attributes.setAttributeValue(key, singles)
            elif kind == "int32 list":
                integers = value
                self.attributes.setAttributeValue(key, integers)
            elif kind == "uint16 list":
                words = value
                self.attributes.setAttributeValue(key, words)
            else:
                raise ValueError(kind)

    def decode(self):
        return decode_new_attributes(self.attributes)

    def encode(self, mapping):
        encode_new_attributes(self.attributes, mapping)

    def entries(self):
        """(name as Latin-1, type code, value) of every entry, read without the attribute module."""
        cdef vector[Attribute] entries = self.attributes.toStdVector()
        result = []
        cdef size_t i
        for i in range(entries.size()):
            code = <int>entries[i].value.GetType()
            if code == AV_STRING:
                value = from_qstring(entries[i].value.value[QString]())
            elif code == AV_INT32:
                value = entries[i].value.value[int]()
            elif code == AV_DOUBLE_LIST:
                value = list(entries[i].value.value[DoubleList]())
            elif code == AV_FLOAT_LIST:
                value = list(entries[i].value.value[FloatList]())
            elif code == AV_INT32_LIST:
                value = list(entries[i].value.value[IntList]())
            elif code == AV_UINT16_LIST:
                value = list(entries[i].value.value[WordList]())
            else:
                value = None
            result.append((entries[i].name.decode("utf-8"), code, value))
        return result


def store_particles_one_by_one(path, times, runs, unsigned int scalars, bint tracks):
    """Stores particles as the library's own time-resolved field of one snapshot per time, each
    particle appended on its own: runs holds (first snapshot, rows x, y, z, intensity, one column
    of values per scalar), each a track (tracks) or the particles of a snapshot."""
    cdef unique_ptr[ParticleField] field
    field.reset(new ParticleField(len(times), 1, scalars))
    cdef unsigned int g
    for g, time in enumerate(times):
        field.get().SetSnapshotTime(g, 0, time)
    cdef vector[float] values = vector[float](scalars)
    cdef unsigned long long track = 0
    cdef unsigned int k
    for first, rows, columns in runs:
        if tracks:
            track = field.get().CreateTrack(first, 0)
        for i, (x, y, z, intensity) in enumerate(rows):
            for k in range(scalars):
                values[k] = columns[k][i]
            if tracks:
                field.get().AppendParticleToTrack(track, Particle(x, y, z, intensity), values)
            else:
                field.get().AppendParticleToSnapshot(first, 0, Particle(x, y, z, intensity), values)
    cdef AttributesContainer none
    C_ParticleFieldSet.Store(set_path_to_write(path), field.get()[0], 0, none)


def particle_memory(bint active, unsigned long long limit):
    """Fields loaded from particle-field sets from now on: snapshot by snapshot while the
    loaded snapshots of all fields take at most limit bytes (active), or whole at once; gives
    the former (active, limit)."""
    global particle_memory_active, particle_memory_limit
    former = (particle_memory_active, particle_memory_limit)
    particle_memory_active = active
    particle_memory_limit = limit
    return former


cdef object imported_attributes(const AttributeMap& attributes):
    contents = {}
    cdef map[string, I_AttributeBase*].const_iterator entry = attributes.const_begin()
    cdef I_AttributeBase* attribute
    cdef I_PlaneBase* plane
    cdef TextAttribute text
    cdef PlaneAttribute array
    while entry != attributes.const_end():
        attribute = dereference(entry).second
        text = cross_cast[TextAttribute](attribute)
        array = cross_cast[PlaneAttribute](attribute)
        if text != NULL:
            contents[dereference(entry).first] = ("text", from_qstring(text.Get()))
        elif array != NULL and array.GetPlane() != NULL:
            plane = array.GetPlane()
            contents[dereference(entry).first] = ("array", <int>plane.GetDataType(), plane.GetHeight(),
                                                  plane.GetWidth(), element_bytes(plane))
        else:
            contents[dereference(entry).first] = ("other", <int>attribute.GetType())
        preincrement(entry)
    return contents


cdef bytes element_bytes(I_PlaneBase* plane):
    return plane_bytes(plane[0], GetDataTypeSize(plane.GetDataType()))


def imported_contents(path):
    """What BufferApi::ImportBuffer reads of a file, walked here without the package's
    decoders: the buffer's attributes, then per frame its attributes and components. Names
    are bytes; an attribute is ("text", value), ("array", element type code, rows, columns,
    bytes of the elements) or ("other", attribute type); a component is (element type code,
    [bytes of each plane])."""
    cdef QString library_path = to_qstring(path)
    cdef FileParameters parameters
    cdef unique_ptr[I_Buffer] buffer = unique_ptr[I_Buffer](ImportBuffer(library_path, parameters))
    cdef I_Frame* frame
    cdef unsigned f, z
    cdef int c
    frames = []
    for f in range(buffer.get().GetNumberOfFrames()):
        frame = buffer.get().GetFrame(f)
        components = {}
        for c in range(<int>frame.GetNumberOfComponents()):
            components[frame.GetComponentName(c)] = (
                <int>frame.GetComponentDataType(c),
                [element_bytes(frame.GetPlane(c, z)) for z in range(frame.GetSizeZ())])
        frames.append({"attributes": imported_attributes(frame.GetAttributes()), "components": components})
    return {"attributes": imported_attributes(buffer.get().GetAttributes()), "frames": frames}
