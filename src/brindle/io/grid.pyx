# The vector grid of a vector frame as the tuple (x, y, z) of its spacings.
from brindle.io.stratum cimport I_FrameVector


cdef object decode_grid(const I_FrameVector& frame):
    return (frame.GetGridX(), frame.GetGridY(), frame.GetGridZ())


cdef void encode_grid(I_FrameVector& frame, object grid) except *:
    cdef unsigned x, y, z
    x, y, z = grid
    frame.SetGridX(x)
    frame.SetGridY(y)
    frame.SetGridZ(z)
