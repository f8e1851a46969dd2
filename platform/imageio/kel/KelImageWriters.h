// The image destinations written by the image library: "public.jpeg" (JFIF), "public.tiff"
// (uncompressed) and "com.adobe.pdf" (one page: JPEG for gray and RGB, MMR for 1-bit). Rows reach
// the library through its callback memory source, one row a call.
#pragma once

namespace platform::imageio {

// Registers the types with the image destinations; harmless to call again.
void registerKelImageWriters();

}  // namespace platform::imageio
