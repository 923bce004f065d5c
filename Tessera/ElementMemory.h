#pragma once

namespace DataObjects::Private {

// The element arrays of image data and masks, allocated and freed the way buffer planes
// allocate and free theirs, so that an array can change hands between a data object and
// a plane in either direction. Masks use unsigned char arrays.

// An array of width x height elements whose values are not set; std::bad_alloc when it
// cannot be had.
template <class T>
T* AllocateElements(unsigned width, unsigned height);

// Frees an array from AllocateElements or from a plane of the same element type;
// null frees nothing.
template <class T>
void FreeElements(T* elements) noexcept;

} // namespace DataObjects::Private
