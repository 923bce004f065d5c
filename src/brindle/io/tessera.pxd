# Attribute values and attribute sets of the data-object library, as the extension
# modules use them. Every call is guarded by raise_library_error.
from libcpp.string cimport string
from libcpp.vector cimport vector

from brindle.io.errors cimport raise_library_error
from brindle.io.qt cimport QString

# Element types of the number lists of attribute values.
ctypedef vector[double] DoubleList
ctypedef vector[float] FloatList
ctypedef vector[int] IntList
ctypedef vector[unsigned short] WordList


cdef extern from "Tessera/AttributeValue.h":
    cdef enum AttributeValueType "DataObjects::AttributeValue::Type":
        AV_NULL "DataObjects::AttributeValue::Null"
        AV_STRING "DataObjects::AttributeValue::String"
        AV_INT32 "DataObjects::AttributeValue::Int32"
        AV_DOUBLE "DataObjects::AttributeValue::Double"
        AV_UINT16_LIST "DataObjects::AttributeValue::UInt16List"
        AV_INT32_LIST "DataObjects::AttributeValue::Int32List"
        AV_FLOAT_LIST "DataObjects::AttributeValue::FloatList"
        AV_DOUBLE_LIST "DataObjects::AttributeValue::DoubleList"


cdef extern from "Tessera/AttributeValue.h" namespace "DataObjects":
    cppclass AttributeValue:
        AttributeValue() except +raise_library_error
        AttributeValue(const AttributeValue&) except +raise_library_error
        AttributeValueType GetType() const
        T value[T]() except +raise_library_error const


cdef extern from "Tessera/Attribute.h" namespace "DataObjects":
    cppclass Attribute:
        string name
        AttributeValue value


cdef extern from "Tessera/Attributes.h" namespace "DataObjects":
    cppclass Attributes:
        vector[Attribute] toStdVector() except +raise_library_error const
        void setAttributeValue[T](const string& name, const T& value) except +raise_library_error


cdef extern from "Tessera/AttributesContainer.h" namespace "DataObjects":
    cppclass AttributesContainer(Attributes):
        AttributesContainer() except +raise_library_error
