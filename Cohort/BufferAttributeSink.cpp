// The two attribute sinks of the buffer library's header, compiled into the set library.
#include "Stratum/BufferAttributeSink.h"

namespace BufferApi::Private {

template class C_AttributeSink<C_FrameAttributes, I_Frame>;
template class C_AttributeSink<C_BufferAttributes, I_Buffer>;

} // namespace BufferApi::Private
