#pragma once

#include <QSize>

#include <cstdint>
#include <memory>

namespace DataObjects::Private {

// One camera frame of pixels of T, row-major, owning its array (array new and delete).
// A size with a negative side gives 0 x 0 without an array; a zero side does too unless
// KeepZeroSide, which keeps that size over a zero-length array. The pixels of a new frame
// are not set: whoever builds one writes every pixel.
template <class T, bool KeepZeroSide>
class FramePixels
{
public:
    explicit FramePixels(const QSize& size);
    FramePixels(const FramePixels& other);
    FramePixels(FramePixels&& other) noexcept;
    FramePixels& operator=(const FramePixels& other);
    FramePixels& operator=(FramePixels&& other) noexcept;
    ~FramePixels() = default;

    std::uint64_t width() const { return std::uint64_t(m_size.width()); }
    std::uint64_t height() const { return std::uint64_t(m_size.height()); }
    QSize frameSize() const { return m_size; }
    std::uint64_t size() const { return width() * height(); }
    std::uint64_t dataSize() const { return size() * sizeof(T); }

    T* data() { return m_pixels.get(); }
    const T* data() const { return m_pixels.get(); }
    T* begin() { return data(); }
    const T* begin() const { return data(); }
    const T* cbegin() const { return data(); }
    T* end() { return data() + size(); }
    const T* end() const { return data() + size(); }
    const T* cend() const { return data() + size(); }
    bool empty() const { return !m_pixels; }

    // Hands the array over: the caller frees it with array delete; the frame is 0 x 0.
    T* release();

private:
    QSize m_size{0, 0};
    std::unique_ptr<T[]> m_pixels;
};

extern template class FramePixels<unsigned short, false>;
extern template class FramePixels<float, true>;

} // namespace DataObjects::Private
