// What a program publishes to the modules it loads, which carry their own copies of the platform
// layers: an exported C function (named in the program's dynamic list) answering a pointer to the
// object. A layer's copy in a module asks for it by that name.
#pragma once

#include <dlfcn.h>

namespace platform::bundle {

// The object the program publishes under `symbol`; nullptr when it publishes none.
template <class T>
T* publishedByProgram(const char* symbol) {
    using Published = T* (*)();
    auto published = reinterpret_cast<Published>(dlsym(RTLD_DEFAULT, symbol));
    return published != nullptr ? published() : nullptr;
}

}  // namespace platform::bundle
