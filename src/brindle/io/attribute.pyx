# Attributes between the libraries and Python dicts: the attribute objects of buffers
# and frames (texts, numbers, planes, scales) and the data-object attribute sets
# (texts and number lists). What a read cannot convert is left out with a RuntimeWarning;
# what a write cannot store is refused with TypeError or ValueError, naming it.
from cython.operator cimport dereference, preincrement
from libcpp.map cimport map
from libcpp.string cimport string
from libcpp.vector cimport vector

# Importers of the attribute module rely on it binding these five (the encoders included,
# though only decode_scale, decode_plane and owning_encode_plane are called here).
from brindle.io.scale cimport decode_scale, encode_scale, shared_qtext
from brindle.io.plane cimport decode_plane, encode_plane, owning_encode_plane
from brindle.io.contact cimport bug_report_contact
from brindle.io.qt cimport QString, from_qstring
from brindle.io.shared_text cimport shared_text
from brindle.io.stratum cimport (AT_PLANE, AT_STRING, AttributeMap, C_AttributeBaseParam, C_AttributeFactory,
                                 DT_BYTE, DT_DOUBLE, DT_FLOAT, DT_INT32, DT_UINT32, DT_WORD, E_AttributeType,
                                 E_DataType, I_Attribute, I_AttributeBase, I_AttributePlane, I_AttributeScale,
                                 I_Buffer, I_Frame, I_PlaneBase, cross_cast, TextAttribute, FloatAttribute,
                                 DoubleAttribute, IntAttribute, WordAttribute, UnsignedAttribute, PlaneAttribute,
                                 ScaleAttribute)
from brindle.io.stratum cimport AT_VOLUME
from brindle.io.tessera cimport (AV_DOUBLE_LIST, AV_FLOAT_LIST, AV_INT32_LIST, AV_STRING, AV_UINT16_LIST, Attribute,
                                 Attributes, DoubleList, FloatList, IntList, WordList)

from brindle.types.scale import Scale
from brindle.validate.validate_array import byte_order_refusal
import numpy as np
import warnings


# Element types of the number lists of data-object sets.
ctypedef fused list_element:
    double
    float
    int
    unsigned short

cdef str CONTACT = bug_report_contact()

# The element types of the arrays that files hold as attributes.
cdef tuple ARRAY_DTYPES = (np.dtype(np.float32), np.dtype(np.int32), np.dtype(np.uint16), np.dtype(np.float64))
cdef str ARRAY_TYPE_NAMES = "float32, int32, uint16 or float64"
cdef tuple ARRAY_ELEMENT_TYPES = tuple((str(dtype), dtype) for dtype in ARRAY_DTYPES)


cdef str decode_name(const string& name):
    # Names are UTF-8 both ways, as the libraries keep them; bytes that are not UTF-8
    # (names from older files) are read as Latin-1 so that no attribute is lost.
    try:
        return shared_text(name.decode("utf-8"))
    except UnicodeDecodeError:
        return shared_text(name.decode("latin-1"))


cdef object decode_buffer_attributes(const I_Buffer& buffer):
    return decode_attributes(buffer.GetAttributes())


cdef object decode_frame_attributes(const I_Frame& frame):
    return decode_attributes(frame.GetAttributes())


cdef object decode_attributes(const AttributeMap& attributes):
    result = {}
    cdef map[string, I_AttributeBase*].const_iterator entry = attributes.const_begin()
    while entry != attributes.const_end():
        name = decode_name(dereference(entry).first)
        result[name] = decode_attribute(name, dereference(entry).second)
        preincrement(entry)
    return result


cdef object decode_attribute(str name, I_AttributeBase* attribute):
    if attribute == NULL:
        warnings.warn("unable to read attribute, please report a bug to " + CONTACT, RuntimeWarning)
        return None
    # The kinds that files hold most are cast to at once: a cast that fails costs as much as one that finds.
    cdef E_AttributeType kind = attribute.GetType()
    cdef TextAttribute text
    cdef I_AttributePlane* plane_attribute
    if kind == AT_STRING:
        text = cross_cast[TextAttribute](attribute)
        if text != NULL:
            return shared_qtext(text.Get())
    elif kind == AT_PLANE:
        plane_attribute = cross_cast[PlaneAttribute](attribute)
        if plane_attribute != NULL:
            return decode_array_attribute(name, plane_attribute[0])
    return decode_attribute_of_any_kind(name, attribute)


cdef object decode_attribute_of_any_kind(str name, I_AttributeBase* attribute):
    cdef TextAttribute text = cross_cast[TextAttribute](attribute)
    if text != NULL:
        return shared_qtext(text.Get())
    cdef FloatAttribute single = cross_cast[FloatAttribute](attribute)
    if single != NULL:
        return <double>single.Get()
    cdef DoubleAttribute double_ = cross_cast[DoubleAttribute](attribute)
    if double_ != NULL:
        return double_.Get()
    cdef IntAttribute int_ = cross_cast[IntAttribute](attribute)
    if int_ != NULL:
        return int_.Get()
    cdef WordAttribute word = cross_cast[WordAttribute](attribute)
    if word != NULL:
        return word.Get()
    cdef UnsignedAttribute unsigned_ = cross_cast[UnsignedAttribute](attribute)
    if unsigned_ != NULL:
        return unsigned_.Get()
    cdef I_AttributePlane* plane_attribute = cross_cast[PlaneAttribute](attribute)
    if plane_attribute != NULL:
        return decode_array_attribute(name, plane_attribute[0])
    cdef I_AttributeScale* scale = cross_cast[ScaleAttribute](attribute)
    if scale != NULL:
        return decode_scale(scale.GetScale())
    if attribute.GetType() == AT_VOLUME:
        warnings.warn(f"attribute {name} is a global typed scalar (values bound to no frame), which the Python layer "
                      "does not carry; its value is None", RuntimeWarning)
        return None
    warnings.warn("attribute " + name + " is of unknown type " + str(<int>attribute.GetType())
                  + ", please report a bug to " + CONTACT, RuntimeWarning)
    return None


cdef object decode_array_attribute(str name, const I_AttributePlane& attribute):
    cdef I_PlaneBase* plane = attribute.GetPlane()
    if plane == NULL:
        warnings.warn("unable to read attribute " + name + ", please report a bug to " + CONTACT, RuntimeWarning)
        return None
    if not has_array_form(plane[0], name):
        return None
    return decode_plane(plane[0])


cdef bint has_array_form(I_PlaneBase& plane, str name) except -1:
    # Colour, bool and empty planes have no array form; such an attribute is read as
    # None so that it does not cost the other attributes of its buffer or frame.
    cdef E_DataType t = plane.GetDataType()
    if t not in (DT_BYTE, DT_DOUBLE, DT_FLOAT, DT_INT32, DT_UINT32, DT_WORD):
        warnings.warn(f"attribute {name} holds a plane of data type {<int>t}, which has no array form; "
                      "its value is None", RuntimeWarning)
        return False
    if plane.GetWidth() == 0 or plane.GetHeight() == 0:
        warnings.warn(f"attribute {name} holds an empty plane of {plane.GetWidth()} x {plane.GetHeight()} "
                      "elements; its value is None", RuntimeWarning)
        return False
    return True


cdef void encode_buffer_attributes(I_Buffer& buffer, object attributes) except *:
    cdef AttributeMap encoded
    try:
        encode_attributes(attributes, encoded)
        buffer.CopyAttributes(encoded)
    finally:
        delete_attributes(encoded)


cdef void encode_frame_attributes(I_Frame& frame, object attributes) except *:
    cdef AttributeMap encoded
    try:
        encode_attributes(attributes, encoded)
        frame.CopyAttributes(encoded)
    finally:
        delete_attributes(encoded)


cdef void encode_attributes(object mapping, AttributeMap& encoded) except *:
    """Adds an attribute object per supported entry of mapping to encoded, which owns
    them; the caller deletes them, also after a failure."""
    cdef string name
    cdef I_AttributeBase* attribute
    cdef I_PlaneBase* plane
    for key, value in mapping.items():
        name = key.encode("utf-8")
        if isinstance(value, str):
            attribute = store(encoded, name, create_attribute(AT_STRING, name))
            cross_cast[TextAttribute](attribute).Set(QString.fromStdString(value.encode("utf-8")))
        elif isinstance(value, np.ndarray):
            if value.ndim != 2 or value.size == 0 or value.dtype not in ARRAY_DTYPES:
                byte_order = byte_order_refusal(value.dtype, ARRAY_ELEMENT_TYPES)
                raise ValueError(f"attribute {key!r} is an array of shape {value.shape} and element type "
                                 f"{value.dtype}: array attributes are two-dimensional, hold at least one "
                                 f"element and are of {ARRAY_TYPE_NAMES}"
                                 + (f" ({byte_order})" if byte_order else ""))
            attribute = store(encoded, name, create_attribute(AT_PLANE, name))
            plane = owning_encode_plane(value)
            if cross_cast[PlaneAttribute](attribute).SetPlane(plane) == NULL:
                del plane
                raise RuntimeError(f"attribute {key} can't hold the plane of its array")
        elif value is None:
            raise TypeError(f"attribute {key!r} is None, which can't be stored: glean gives None for an attribute "
                            "that the Python layer does not carry (a global typed scalar, a plane of colours, bools "
                            "or no elements); delete it to write the rest, or write the file with the C++ library")
        else:
            raise TypeError(f"attribute {key!r} of type {type(value).__name__} can't be stored: attributes are "
                            f"texts (str) or two-dimensional numpy arrays of {ARRAY_TYPE_NAMES}")


cdef I_AttributeBase* create_attribute(E_AttributeType attribute_type, const string& name) except NULL:
    cdef C_AttributeBaseParam* param = new C_AttributeBaseParam(name)
    cdef I_AttributeBase* attribute
    try:
        attribute = C_AttributeFactory.GetInstance().CreateAttribute(attribute_type, param[0])
    finally:
        del param
    if attribute == NULL:
        raise RuntimeError(f"no attribute of type {<int>attribute_type} could be created")
    return attribute


cdef I_AttributeBase* store(AttributeMap& encoded, const string& name, I_AttributeBase* attribute):
    # The map owns the attribute at once; a name seen twice keeps the later value.
    cdef map[string, I_AttributeBase*].iterator existing = encoded.find(name)
    if existing != encoded.end():
        del dereference(existing).second
        dereference(existing).second = attribute
    else:
        encoded[name] = attribute
    return attribute


cdef void delete_attributes(AttributeMap& attributes):
    cdef map[string, I_AttributeBase*].iterator entry = attributes.begin()
    while entry != attributes.end():
        del dereference(entry).second
        preincrement(entry)
    attributes.clear()


cdef object decode_new_attributes(const Attributes& attributes):
    cdef vector[Attribute] entries = attributes.toStdVector()
    cdef DoubleList doubles
    cdef FloatList singles
    cdef IntList integers
    cdef WordList words
    result = {}
    cdef size_t i
    for i in range(entries.size()):
        name = decode_name(entries[i].name)
        value_type = entries[i].value.GetType()
        if value_type == AV_STRING:
            result[name] = from_qstring(entries[i].value.value[QString]())
        elif value_type == AV_DOUBLE_LIST:
            doubles = entries[i].value.value[DoubleList]()
            result[name] = decode_list_attribute_t(doubles.data(), doubles.size(), np.double)
        elif value_type == AV_FLOAT_LIST:
            singles = entries[i].value.value[FloatList]()
            result[name] = decode_list_attribute_t(singles.data(), singles.size(), np.single)
        elif value_type == AV_INT32_LIST:
            integers = entries[i].value.value[IntList]()
            result[name] = decode_list_attribute_t(integers.data(), integers.size(), np.int32)
        elif value_type == AV_UINT16_LIST:
            words = entries[i].value.value[WordList]()
            result[name] = decode_list_attribute_t(words.data(), words.size(), np.uint16)
        else:
            warnings.warn("attribute " + name + " is of unsupported type " + str(<int>value_type)
                          + ", please report a bug to " + CONTACT, RuntimeWarning)
    return result


cdef object decode_list_attribute_t(list_element* elements, size_t count, object dtype):
    result = np.zeros((1, count), dtype=dtype)
    cdef size_t i
    for i in range(count):
        result[0, i] = elements[i]
    return result


cdef void encode_new_attributes(Attributes& attributes, object mapping) except *:
    cdef string name
    for key, value in mapping.items():
        name = key.encode("utf-8")
        if isinstance(value, str):
            attributes.setAttributeValue(name, QString.fromStdString(value.encode("utf-8")))
        elif isinstance(value, np.ndarray):
            if value.ndim != 2 or value.shape[0] != 1:
                raise ValueError(f"attribute {key!r} is an array of shape {value.shape}: array attributes with "
                                 "shapes other than (1, N) can't be used with particle fields")
            dtype = value.dtype
            if dtype == np.double:
                encode_list_attribute_t(attributes, name, value[0], <double*>NULL)
            elif dtype == np.single:
                encode_list_attribute_t(attributes, name, value[0], <float*>NULL)
            elif dtype == np.int32:
                encode_list_attribute_t(attributes, name, value[0], <int*>NULL)
            elif dtype == np.uint16:
                encode_list_attribute_t(attributes, name, value[0], <unsigned short*>NULL)
            else:
                raise ValueError(f"attribute {key!r} is an array of element type {dtype}: array attributes of "
                                 f"particle fields are of {ARRAY_TYPE_NAMES}")
        else:
            raise TypeError(f"attribute {key!r} of type {type(value).__name__} can't be stored: attributes of "
                            f"particle fields are texts (str) or numpy arrays of shape (1, N) of {ARRAY_TYPE_NAMES}")


cdef void encode_list_attribute_t(Attributes& attributes, const string& name, object sequence,
                                  list_element* kind) except *:
    """Stores the elements of sequence as a list of the element type of kind (a null
    pointer that only picks the variant) under name."""
    cdef vector[list_element] values
    values.reserve(len(sequence))
    for element in sequence:
        if list_element is float or list_element is double:
            values.push_back(<list_element>float(element))
        else:
            values.push_back(int(element))
    attributes.setAttributeValue(name, values)
