/*
 * Manages the array and size of a pixel frame as one unit, through construction, copying, moving
 * and release. Copies get an array of their own; moves and release pass the array on and set the
 * source to 0 x 0, so its size never outlives its array.
 */
#include "Tessera/FramePixels.h"

#include <algorithm>
#include <utility>

namespace DataObjects::Private {

namespace {

// A size of 0 x 5 passes only with keepZeroSide; -1 x 5 never does.
bool holdsArray(const QSize& size, bool keepZeroSide)
{
    return keepZeroSide ? size.isValid() : !size.isEmpty();
}

} // namespace

template <class T, bool KeepZeroSide>
FramePixels<T, KeepZeroSide>::FramePixels(const QSize& size)
{
    if (!holdsArray(size, KeepZeroSide))
        return;
    // Not value-initialised: clearing a frame that is written whole would cost a pass.
    m_pixels.reset(new T[std::size_t(size.width()) * std::size_t(size.height())]);
    m_size = size;
}

template <class T, bool KeepZeroSide>
FramePixels<T, KeepZeroSide>::FramePixels(const FramePixels& other)
{
    if (!other.m_pixels)
        return;
    m_pixels.reset(new T[other.size()]);
    std::copy(other.begin(), other.end(), m_pixels.get());
    m_size = other.m_size;
}

template <class T, bool KeepZeroSide>
FramePixels<T, KeepZeroSide>::FramePixels(FramePixels&& other) noexcept
    : m_size(std::exchange(other.m_size, QSize(0, 0))), m_pixels(std::move(other.m_pixels))
{
}

template <class T, bool KeepZeroSide>
FramePixels<T, KeepZeroSide>& FramePixels<T, KeepZeroSide>::operator=(const FramePixels& other)
{
    // The copy is complete before the old array is freed, so a failed allocation leaves this frame
    // unchanged.
    if (this != &other)
        *this = FramePixels(other);
    return *this;
}

template <class T, bool KeepZeroSide>
FramePixels<T, KeepZeroSide>& FramePixels<T, KeepZeroSide>::operator=(FramePixels&& other) noexcept
{
    if (this != &other) {
        m_pixels = std::move(other.m_pixels);
        m_size = std::exchange(other.m_size, QSize(0, 0));
    }
    return *this;
}

template <class T, bool KeepZeroSide>
T* FramePixels<T, KeepZeroSide>::release()
{
    m_size = QSize(0, 0);
    return m_pixels.release();
}

// The member bodies are visible only here, so another pixel type needs its own instantiation.
template class FramePixels<unsigned short, false>;
template class FramePixels<float, true>;

} // namespace DataObjects::Private
