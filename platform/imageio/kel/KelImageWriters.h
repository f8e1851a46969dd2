// The image destinations written by the image library: "public.jpeg" (JFIF) and "public.tiff"
// (uncompressed). Rows reach the library through its callback memory source, one row a call.
#pragma once

namespace platform::imageio {

// Registers the types with the image destinations; harmless to call again.
void registerKelImageWriters();

}  // namespace platform::imageio
