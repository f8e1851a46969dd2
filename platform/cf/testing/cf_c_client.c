/* A C caller of the object runtime: reads UTF-8 text, makes a string of it, and writes the
 * string's UTF-16LE bytes and its Latin-1 bytes ("?" for what Latin-1 lacks) to two files.
 *   cf_c_client IN.txt OUT.utf16le OUT.latin1 */
#include <stdio.h>
#include <stdlib.h>

#include "platform/cf/CFRuntime.h"

static int writeEncoded(CFStringRef string, CFStringEncoding encoding, const char* path) {
    CFRange all = CFRangeMake(0, CFStringGetLength(string));
    CFIndex size = 0;
    CFStringGetBytes(string, all, encoding, '?', 0, NULL, 0, &size);
    UInt8* bytes = malloc(size > 0 ? (size_t)size : 1);
    if (bytes == NULL) return 0;
    CFStringGetBytes(string, all, encoding, '?', 0, bytes, size, NULL);
    FILE* out = fopen(path, "wb");
    int ok = out != NULL && fwrite(bytes, 1, (size_t)size, out) == (size_t)size;
    if (out != NULL && fclose(out) != 0) ok = 0;
    free(bytes);
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: cf_c_client IN.txt OUT.utf16le OUT.latin1\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    if (in == NULL) return 1;
    UInt8 text[65536];
    size_t length = fread(text, 1, sizeof text, in);
    fclose(in);
    CFStringRef string =
        CFStringCreateWithBytes(kCFAllocatorDefault, text, (CFIndex)length, kCFStringEncodingUTF8, 0);
    if (string == NULL) {
        fprintf(stderr, "cf_c_client: not UTF-8\n");
        return 1;
    }
    int ok = writeEncoded(string, kCFStringEncodingUTF16LE, argv[2]) &&
             writeEncoded(string, kCFStringEncodingISOLatin1, argv[3]);
    CFRelease(string);
    return ok ? 0 : 1;
}
