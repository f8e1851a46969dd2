/*
 * Carries plain char through the unsigned char byte calls; a failed read leaves the caller's byte
 * untouched.
 */
#include "kel/src/core/QVTIFF/public/qvtiff_storage.h"

bool QVTIFF_InputStorage::get(char& byte) {
    unsigned char value = 0;
    if (!get(value)) return false;
    byte = static_cast<char>(value);
    return true;
}

bool QVTIFF_OutputStorage::put(char byte) { return put(static_cast<unsigned char>(byte)); }
