// What the tests ask of a picture copy, read by Pillow and python's struct: "BMP", its size,
// whether the height is positive (rows bottom-up), bits a pixel and pixels a metre both ways.
#pragma once

namespace trav::watermark::testing {

inline constexpr char kBmpCheckScript[] =
    "import struct,sys\nfrom PIL import Image\n"
    "im=Image.open(sys.argv[1]); im.load()\n"
    "b=open(sys.argv[1],'rb').read()\n"
    "w,h,planes,bits=struct.unpack('<iiHH',b[18:30])\n"
    "xp,yp=struct.unpack('<ii',b[38:46])\n"
    "print(im.format,im.size,h>0,bits,xp,yp)\n";

// The answer for the 90 x 60 test photo.
inline constexpr char kPhotoBmpCheck[] = "BMP (90, 60) True 24 2835 2835\n";

}  // namespace trav::watermark::testing
