// An owning pointer for a C library's object: the object goes back with the
// library's own release call when its owner goes.
#pragma once

#include <memory>

namespace kit {

template <auto Release> struct Releaser
{
    template <typename T> void operator()(T* object) const { Release(object); }
};
template <typename T, auto Release> using Owned = std::unique_ptr<T, Releaser<Release>>;

} // namespace kit
