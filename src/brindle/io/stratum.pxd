# The buffer model of the buffer library, as the extension modules use it. Every
# call is guarded by raise_library_error; frames and buffers made by the Create
# functions belong to the caller, who deletes them (`del pointer`).
from libcpp.string cimport string

from brindle.io.errors cimport raise_library_error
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
        unsigned GetWidth() except +raise_library_error const
        unsigned GetHeight() except +raise_library_error const


cdef extern from "Stratum/C_PlaneFactory.h" namespace "BufferApi":
    I_PlaneBase* CreatePlane(E_DataType type, unsigned width, unsigned height) except +raise_library_error


cdef extern from "Stratum/I_Frame.h" namespace "BufferApi":
    cppclass I_Frame:
        unsigned AddComponent(const string& name, E_DataType type) except +raise_library_error
        bint CreateMask() except +raise_library_error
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


cdef extern from "Stratum/I_FrameVector2C.h" namespace "BufferApi":
    cppclass I_FrameVector2C(I_FrameVector):
        pass


cdef extern from "Stratum/I_FrameVector3C.h" namespace "BufferApi":
    cppclass I_FrameVector3C(I_FrameVector):
        pass


cdef extern from "Stratum/FrameCreation.h" namespace "BufferApi":
    I_FrameImage* CreateImageFrame(E_DataType type, unsigned width, unsigned height,
                                   unsigned planes) except +raise_library_error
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

    I_Buffer* CreateBuffer() except +raise_library_error

