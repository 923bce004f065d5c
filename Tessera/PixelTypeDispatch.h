#pragma once

#include "Tessera/DataType.h"

#include "Keel/Exception.h"

#include <QString>

#include <type_traits>
#include <utility>

namespace DataObjects::Private {

// Calls visit(std::type_identity<T>{}) for the pixel type of the number type; any other
// number raises RTE::Exception with the caller's message. For .cpp units only: every
// call instantiates the visitor six times.
template <class Visitor>
decltype(auto) DispatchPixelType(int type, const QString& message, Visitor&& visit)
{
    switch (type) {
    case DT_BYTE:
        return visit(std::type_identity<unsigned char>{});
    case DT_WORD:
        return visit(std::type_identity<unsigned short>{});
    case DT_INT32:
        return visit(std::type_identity<int>{});
    case DT_UINT32:
        return visit(std::type_identity<unsigned int>{});
    case DT_FLOAT:
        return visit(std::type_identity<float>{});
    case DT_DOUBLE:
        return visit(std::type_identity<double>{});
    default:
        break;
    }
    RTE_THROW(RTE::Exception, message);
}

// The same for the element type of a buffer frame or plane, whose RGB type gets a message
// of its own.
template <class Visitor>
decltype(auto) DispatchElementType(int type, const QString& rgbMessage, const QString& message, Visitor&& visit)
{
    if (type == BufferApi::DT_RGB)
        RTE_THROW(RTE::Exception, rgbMessage);
    return DispatchPixelType(type, message, std::forward<Visitor>(visit));
}

} // namespace DataObjects::Private
