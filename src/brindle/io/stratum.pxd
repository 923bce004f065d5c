# The buffer model of the buffer library, as the extension modules use it. Every
# call is guarded by raise_library_error; frames and buffers made by the Create
# functions belong to the caller, who deletes them (`del pointer`).
from libcpp.map cimport map
from libcpp.string cimport string
from libcpp.vector cimport vector

from brindle.io.errors cimport raise_library_error
from brindle.io.qt cimport QString
from brindle.io.trellis cimport LinearScale


cdef extern from "Stratum/DataType.h" namespace "BufferApi":
    cdef enum E_DataType:
        DT_UNKNOWN
        DT_BYTE
        DT_RGB
        DT_DOUBLE
        DT_FLOAT
        DT_INT32
        DT_UINT32
        DT_WORD


cdef extern from "Stratum/I_PlaneBase.h" namespace "BufferApi":
    cppclass I_PlaneBase:
        E_DataType GetDataType() except +raise_library_error const
        void* GetData() except +raise_library_error
        # Hands the element block to the caller, who frees it with FreePlaneMemory.
        void* ReleaseData() except +raise_library_error
        unsigned GetWidth() except +raise_library_error const
        unsigned GetHeight() except +raise_library_error const


cdef extern from "Stratum/PlaneMemory.h" namespace "BufferApi":
    void FreePlaneMemory(E_DataType type, void* memory)


cdef extern from "Stratum/C_PlaneFactory.h" namespace "BufferApi":
    I_PlaneBase* CreatePlane(E_DataType type, unsigned width, unsigned height) except +raise_library_error


cdef extern from "Stratum/I_Attribute.h" namespace "BufferApi":
    cdef enum E_AttributeType:
        AT_DOUBLE
        AT_FLOAT
        AT_INT
        AT_STRING
        AT_UINT
        AT_WORD
        AT_PLANE
        AT_SCALE
        AT_VOLUME

    # Attribute objects; the kinds are reached by dynamic_cast from I_AttributeBase.
    cppclass I_AttributeBase:
        string GetName() except +raise_library_error const
        E_AttributeType GetType() except +raise_library_error const

    cppclass I_Attribute[T](I_AttributeBase):
        T Get() except +raise_library_error const
        void Set(T value) except +raise_library_error

    cppclass I_AttributePlane(I_AttributeBase):
        I_PlaneBase* GetPlane() except +raise_library_error const
        # Takes a plane of the library and returns it; null leaves the plane with the caller.
        I_PlaneBase* SetPlane(I_PlaneBase* plane) except +raise_library_error

    cppclass I_AttributeScale(I_AttributeBase):
        LinearScale& GetScale() except +raise_library_error
        void SetScale(const LinearScale& scale) except +raise_library_error

    ctypedef map[string, I_AttributeBase*] AttributeMap


cdef extern from *:
    # Attribute kinds are interfaces beside I_AttributeBase (virtual inheritance), so
    # only a checked cross-cast reaches them.
    T cross_cast "dynamic_cast"[T](I_AttributeBase* attribute)

# Pointer types to cast to (a template argument can't be spelt with "*" here).
ctypedef I_Attribute[QString]* TextAttribute
ctypedef I_Attribute[float]* FloatAttribute
ctypedef I_Attribute[double]* DoubleAttribute
ctypedef I_Attribute[int]* IntAttribute
ctypedef I_Attribute[unsigned short]* WordAttribute
ctypedef I_Attribute[unsigned int]* UnsignedAttribute
ctypedef I_AttributePlane* PlaneAttribute
ctypedef I_AttributeScale* ScaleAttribute


cdef extern from "Stratum/C_Attribute.h" namespace "BufferApi":
    cppclass C_AttributeBaseParam:
        C_AttributeBaseParam(const string& name) except +raise_library_error


cdef extern from "Stratum/C_AttributeFactory.h" namespace "BufferApi":
    cppclass C_AttributeFactory:
        @staticmethod
        C_AttributeFactory& GetInstance() except +raise_library_error
        # A new attribute owned by the caller; null for a type without creator.
        I_AttributeBase* CreateAttribute(const E_AttributeType& type,
                                         const C_AttributeBaseParam& param) except +raise_library_error const


cdef extern from "Stratum/I_Frame.h" namespace "BufferApi":
    cppclass I_Frame:
        unsigned AddComponent(const string& name, E_DataType type) except +raise_library_error
        # Fills the mask planes with 1 and touches nothing of Python's: callable without the lock.
        bint CreateMask() nogil except +raise_library_error
        unsigned GetNumberOfComponents() except +raise_library_error const
        int GetComponentIndex(const string& name) except +raise_library_error const
        string GetComponentName(int index) except +raise_library_error const
        E_DataType GetComponentDataType(int index) except +raise_library_error const
        const LinearScale& GetComponentScale(int index) except +raise_library_error const
        void SetComponentScale(int index, const LinearScale& scale) except +raise_library_error
        I_PlaneBase* GetPlane(int component, unsigned z) except +raise_library_error const
        E_DataType GetDataType() except +raise_library_error const
        unsigned GetSizeX() except +raise_library_error const
        unsigned GetSizeY() except +raise_library_error const
        unsigned GetSizeZ() except +raise_library_error const
        bint HasMask() except +raise_library_error const
        const AttributeMap& GetAttributes() except +raise_library_error const
        void AddAttribute(I_AttributeBase* attribute) except +raise_library_error
        void CopyAttributes(const AttributeMap& attributes) except +raise_library_error
        const LinearScale& GetScaleX() except +raise_library_error const
        const LinearScale& GetScaleY() except +raise_library_error const
        const LinearScale& GetScaleZ() except +raise_library_error const
        const LinearScale& GetScaleI() except +raise_library_error const
        void SetScaleX(const LinearScale& scale) except +raise_library_error
        void SetScaleY(const LinearScale& scale) except +raise_library_error
        void SetScaleZ(const LinearScale& scale) except +raise_library_error
        void SetScaleI(const LinearScale& scale) except +raise_library_error


cdef extern from "Stratum/I_FrameImage.h" namespace "BufferApi":
    cppclass I_FrameImage(I_Frame):
        pass


cdef extern from "Stratum/I_FrameVector.h" namespace "BufferApi":
    cppclass I_FrameVector(I_Frame):
        unsigned GetNumberOfChoices() except +raise_library_error const
        unsigned GetGridX() except +raise_library_error const
        unsigned GetGridY() except +raise_library_error const
        unsigned GetGridZ() except +raise_library_error const
        void SetGridX(unsigned grid) except +raise_library_error
        void SetGridY(unsigned grid) except +raise_library_error
        void SetGridZ(unsigned grid) except +raise_library_error


cdef extern from *:
    # Frame kinds are virtual bases too: the vector view of a frame is a checked cast.
    T frame_cast "dynamic_cast"[T](I_Frame* frame)

ctypedef I_FrameVector* VectorFrameView


cdef extern from "Stratum/I_FrameVector2C.h" namespace "BufferApi":
    cppclass I_FrameVector2C(I_FrameVector):
        pass


cdef extern from "Stratum/I_FrameVector3C.h" namespace "BufferApi":
    cppclass I_FrameVector3C(I_FrameVector):
        pass


cdef extern from "<memory>":
    # What keeps memory that library planes live on alive (a shared pointer to it).
    cppclass PlaneKeeper "std::shared_ptr<const void>":
        pass


cdef extern from "brindle/io/python_keeper.h" namespace "brindle::io":
    PlaneKeeper keep_python_object "brindle::io::keepPythonObject" (object held) except +raise_library_error


cdef extern from "Stratum/FrameCreation.h" namespace "BufferApi":
    I_FrameImage* CreateImageFrame(E_DataType type, unsigned width, unsigned height,
                                   unsigned planes) except +raise_library_error
    # Planes on memory that stays its owner's, held by the keeper while they live.
    I_FrameImage* CreateImageFrameOnMemory(E_DataType type, unsigned width, unsigned height,
                                           const vector[void*]& planes,
                                           PlaneKeeper keeper) except +raise_library_error
    I_FrameVector2C* CreateVectorFrame2C(unsigned width, unsigned height, unsigned planes,
                                         unsigned choices) except +raise_library_error
    I_FrameVector3C* CreateVectorFrame3C(unsigned width, unsigned height, unsigned planes,
                                         unsigned choices) except +raise_library_error


cdef extern from "Stratum/I_Buffer.h" namespace "BufferApi":
    cppclass I_Buffer:
        void AddFrame(I_Frame* frame) except +raise_library_error
        I_Frame* GetFrame(unsigned index) except +raise_library_error const
        unsigned GetNumberOfFrames() except +raise_library_error const
        bint IsVectorFrame(unsigned index) except +raise_library_error const
        const AttributeMap& GetAttributes() except +raise_library_error const
        void AddAttribute(I_AttributeBase* attribute) except +raise_library_error
        void CopyAttributes(const AttributeMap& attributes) except +raise_library_error

    I_Buffer* CreateBuffer() except +raise_library_error


cdef extern from "Keel/PluginParameters.h" namespace "RTE":
    cppclass PluginParameterValue:
        PluginParameterValue() except +raise_library_error
        PluginParameterValue(int value) except +raise_library_error


cdef extern from "Stratum/I_Buffer2File.h" namespace "BufferApi":
    ctypedef map[string, PluginParameterValue] FileParameters


cdef extern from "Stratum/BufferImportExport.h" namespace "BufferApi":
    # The file type follows from the path's extension; the caller owns the buffer read.
    # Both run without the interpreter lock: they touch no Python object (the keepers of planes
    # on Python memory take the lock themselves).
    I_Buffer* ImportBuffer(const QString& path, FileParameters parameters) nogil except +raise_library_error
    void ExportBuffer(const I_Buffer* buffer, const QString& path,
                      FileParameters parameters) nogil except +raise_library_error
    # The checks of an export, which read the buffer alone and run without the lock as well.
    # Why the file would leave frames of the buffer out; empty when it holds them all.
    QString FramesLeftOutOfExport(const I_Buffer* buffer, const QString& path,
                                  const FileParameters& parameters) nogil except +raise_library_error
    # The plane-table layout for the vector states that only it holds, as inscribe picks no layout.
    void PickPlaneTableForVectorStates(const I_Buffer* buffer, const QString& path,
                                       FileParameters& parameters) nogil except +raise_library_error
    # Why the file would not give back an attribute as itself; empty when it gives back all.
    QString AttributeRefusedByExport(const I_Buffer* buffer, const QString& path, const FileParameters& parameters,
                                     bint callersProvenance) nogil except +raise_library_error
    # Why the file can't hold the scale or the values of a typed scalar; empty when it holds them all.
    QString TypedScalarRefusedByExport(const I_Buffer* buffer, const QString& path,
                                       const FileParameters& parameters) nogil except +raise_library_error
