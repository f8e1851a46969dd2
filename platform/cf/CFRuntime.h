/* The C object runtime the address-book interface library and its C callers pass objects through:
 * reference-counted strings (UTF-16 inside), data, arrays, dictionaries, numbers, booleans,
 * UUIDs, URLs, bundles, property lists, time zones and dates, and path-based file references.
 *
 * Ownership: an object returned by a function whose name holds "Create" or "Copy" belongs to the
 * caller, who releases it with CFRelease; "Get" results are borrowed. One shared library, so a
 * process has one runtime. The header is plain C11. */
#ifndef MFP_PLATFORM_CF_CFRUNTIME_H
#define MFP_PLATFORM_CF_CFRUNTIME_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(MFP_CF_BUILDING)
#define CF_EXPORT __attribute__((visibility("default")))
#else
#define CF_EXPORT
#endif

/* ---- Base types ---------------------------------------------------------------------------- */

typedef unsigned char Boolean;
typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;
typedef uint16_t UniChar;
typedef long CFIndex;
typedef unsigned long CFOptionFlags;
typedef unsigned long CFTypeID;
typedef unsigned long CFHashCode;
typedef int32_t OSStatus;
typedef int16_t OSErr;
typedef uint32_t OSType;
typedef double CFTimeInterval;
typedef double CFAbsoluteTime;

typedef struct {
    CFIndex location;
    CFIndex length;
} CFRange;

static inline CFRange CFRangeMake(CFIndex location, CFIndex length) {
    CFRange range;
    range.location = location;
    range.length = length;
    return range;
}

enum { kCFNotFound = -1 };

typedef enum { kCFCompareLessThan = -1, kCFCompareEqualTo = 0, kCFCompareGreaterThan = 1 }
    CFComparisonResult;

typedef const void* CFTypeRef;
typedef const struct CFAllocatorObject* CFAllocatorRef;
typedef const struct CFStringObject* CFStringRef;
typedef struct CFStringObject* CFMutableStringRef;
typedef const struct CFDataObject* CFDataRef;
typedef struct CFDataObject* CFMutableDataRef;
typedef const struct CFArrayObject* CFArrayRef;
typedef struct CFArrayObject* CFMutableArrayRef;
typedef const struct CFDictionaryObject* CFDictionaryRef;
typedef struct CFDictionaryObject* CFMutableDictionaryRef;
typedef const struct CFNumberObject* CFNumberRef;
typedef const struct CFBooleanObject* CFBooleanRef;
typedef const struct CFUUIDObject* CFUUIDRef;
typedef const struct CFURLObject* CFURLRef;
typedef struct CFBundleObject* CFBundleRef;
typedef const struct CFTimeZoneObject* CFTimeZoneRef;
typedef const struct CFErrorObject* CFErrorRef;
typedef CFTypeRef CFPropertyListRef;

/* The default allocator (NULL, as every allocator argument may be). */
CF_EXPORT extern const CFAllocatorRef kCFAllocatorDefault;

CF_EXPORT CFTypeRef CFRetain(CFTypeRef object);
CF_EXPORT void CFRelease(CFTypeRef object);
CF_EXPORT CFIndex CFGetRetainCount(CFTypeRef object);
CF_EXPORT CFTypeID CFGetTypeID(CFTypeRef object);
CF_EXPORT Boolean CFEqual(CFTypeRef a, CFTypeRef b);
CF_EXPORT CFHashCode CFHash(CFTypeRef object);
/* A text for diagnostics: a string itself, a number in decimal, otherwise the type's name. */
CF_EXPORT CFStringRef CFCopyDescription(CFTypeRef object);

/* ---- Strings ------------------------------------------------------------------------------- */

typedef UInt32 CFStringEncoding;
enum {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingISOLatin1 = 0x0201,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUnicode = 0x0100,
    kCFStringEncodingUTF8 = 0x08000100,
    kCFStringEncodingUTF16 = 0x0100,
    kCFStringEncodingUTF16BE = 0x10000100,
    kCFStringEncodingUTF16LE = 0x14000100
};
#define kCFStringEncodingInvalidId ((CFStringEncoding)0xffffffffU)

typedef CFOptionFlags CFStringCompareFlags;
enum {
    kCFCompareCaseInsensitive = 1,
    kCFCompareBackwards = 4,
    kCFCompareAnchored = 8,
    kCFCompareNonliteral = 16,
    kCFCompareLocalized = 32,
    kCFCompareNumerically = 64
};

CF_EXPORT CFTypeID CFStringGetTypeID(void);
CF_EXPORT CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text,
                                                CFStringEncoding encoding);
/* External representation: UTF-16 bytes may start with a byte-order mark (big endian without). */
CF_EXPORT CFStringRef CFStringCreateWithBytes(CFAllocatorRef allocator, const UInt8* bytes,
                                              CFIndex length, CFStringEncoding encoding,
                                              Boolean isExternalRepresentation);
CF_EXPORT CFStringRef CFStringCreateWithCharacters(CFAllocatorRef allocator,
                                                   const UniChar* characters, CFIndex count);
CF_EXPORT CFStringRef CFStringCreateCopy(CFAllocatorRef allocator, CFStringRef string);
CF_EXPORT CFStringRef CFStringCreateWithSubstring(CFAllocatorRef allocator, CFStringRef string,
                                                  CFRange range);
CF_EXPORT CFStringRef CFStringCreateWithFormat(CFAllocatorRef allocator, CFDictionaryRef options,
                                               CFStringRef format, ...);
CF_EXPORT CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef allocator,
                                                           CFDictionaryRef options,
                                                           CFStringRef format, va_list arguments);
/* A UTF-8 copy of a C literal; the text must outlive the string (it is copied here anyway). */
#define CFSTR(literal) CFStringMakeConstantString("" literal "")
CF_EXPORT CFStringRef CFStringMakeConstantString(const char* text);

CF_EXPORT CFIndex CFStringGetLength(CFStringRef string);
CF_EXPORT UniChar CFStringGetCharacterAtIndex(CFStringRef string, CFIndex index);
CF_EXPORT void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer);
/* Converts the characters of the range; returns how many were converted. A character the
 * encoding lacks becomes the loss byte, or ends the conversion when that is 0. With a NULL
 * buffer only the byte count is computed. */
CF_EXPORT CFIndex CFStringGetBytes(CFStringRef string, CFRange range, CFStringEncoding encoding,
                                   UInt8 lossByte, Boolean isExternalRepresentation,
                                   UInt8* buffer, CFIndex maximumLength, CFIndex* usedLength);
/* The whole string NUL-terminated; false when it does not fit or cannot be converted losslessly. */
CF_EXPORT Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex size,
                                     CFStringEncoding encoding);
CF_EXPORT CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
CF_EXPORT Boolean CFStringGetFileSystemRepresentation(CFStringRef string, char* buffer,
                                                      CFIndex size);
CF_EXPORT CFIndex CFStringGetMaximumSizeOfFileSystemRepresentation(CFStringRef string);
CF_EXPORT CFStringEncoding CFStringGetSystemEncoding(void);
/* The bytes of the string in the encoding, a byte-order mark first for UTF-16. */
CF_EXPORT CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef allocator,
                                                         CFStringRef string,
                                                         CFStringEncoding encoding,
                                                         UInt8 lossByte);

/* Case-insensitive compares fold case; non-literal compares equal canonically equivalent texts;
 * localized compares collate in the current locale. */
CF_EXPORT CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b,
                                             CFStringCompareFlags options);
CF_EXPORT CFComparisonResult CFStringCompareWithOptions(CFStringRef a, CFStringRef b,
                                                        CFRange rangeOfA,
                                                        CFStringCompareFlags options);
CF_EXPORT Boolean CFStringHasPrefix(CFStringRef string, CFStringRef prefix);
CF_EXPORT Boolean CFStringHasSuffix(CFStringRef string, CFStringRef suffix);
CF_EXPORT CFRange CFStringFind(CFStringRef string, CFStringRef search,
                               CFStringCompareFlags options);

CF_EXPORT CFMutableStringRef CFStringCreateMutable(CFAllocatorRef allocator, CFIndex maxLength);
CF_EXPORT CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef allocator,
                                                       CFIndex maxLength, CFStringRef string);
CF_EXPORT void CFStringAppend(CFMutableStringRef string, CFStringRef appended);
CF_EXPORT void CFStringAppendCString(CFMutableStringRef string, const char* text,
                                     CFStringEncoding encoding);
CF_EXPORT void CFStringAppendCharacters(CFMutableStringRef string, const UniChar* characters,
                                        CFIndex count);
/* printf conversions with flags, width, precision and sizes, plus %@ for any object. */
CF_EXPORT void CFStringAppendFormat(CFMutableStringRef string, CFDictionaryRef options,
                                    CFStringRef format, ...);
CF_EXPORT void CFStringAppendFormatAndArguments(CFMutableStringRef string,
                                                CFDictionaryRef options, CFStringRef format,
                                                va_list arguments);
CF_EXPORT void CFStringDelete(CFMutableStringRef string, CFRange range);
CF_EXPORT void CFStringReplace(CFMutableStringRef string, CFRange range, CFStringRef replacement);
CF_EXPORT CFIndex CFStringFindAndReplace(CFMutableStringRef string, CFStringRef search,
                                         CFStringRef replacement, CFRange range,
                                         CFStringCompareFlags options);
CF_EXPORT void CFStringSetLength(CFMutableStringRef string, CFIndex length);

/* ---- Data ---------------------------------------------------------------------------------- */

CF_EXPORT CFTypeID CFDataGetTypeID(void);
CF_EXPORT CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length);
CF_EXPORT CFMutableDataRef CFDataCreateMutable(CFAllocatorRef allocator, CFIndex capacity);
CF_EXPORT CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity,
                                                   CFDataRef data);
CF_EXPORT CFIndex CFDataGetLength(CFDataRef data);
CF_EXPORT const UInt8* CFDataGetBytePtr(CFDataRef data);
CF_EXPORT UInt8* CFDataGetMutableBytePtr(CFMutableDataRef data);
CF_EXPORT void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer);
CF_EXPORT void CFDataSetLength(CFMutableDataRef data, CFIndex length);
CF_EXPORT void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length);

/* ---- Arrays and dictionaries --------------------------------------------------------------- */

/* The collections either retain their values (the CFType callbacks) or keep plain pointers (NULL
 * callbacks). Only these two kinds exist here. */
typedef struct {
    CFIndex version;
} CFArrayCallBacks;
typedef struct {
    CFIndex version;
} CFDictionaryKeyCallBacks;
typedef struct {
    CFIndex version;
} CFDictionaryValueCallBacks;
CF_EXPORT extern const CFArrayCallBacks kCFTypeArrayCallBacks;
CF_EXPORT extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
CF_EXPORT extern const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks;
CF_EXPORT extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

CF_EXPORT CFTypeID CFArrayGetTypeID(void);
CF_EXPORT CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex count,
                                   const CFArrayCallBacks* callBacks);
CF_EXPORT CFArrayRef CFArrayCreateCopy(CFAllocatorRef allocator, CFArrayRef array);
CF_EXPORT CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFArrayCallBacks* callBacks);
CF_EXPORT CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity,
                                                     CFArrayRef array);
CF_EXPORT CFIndex CFArrayGetCount(CFArrayRef array);
CF_EXPORT const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);
CF_EXPORT void CFArrayAppendValue(CFMutableArrayRef array, const void* value);
CF_EXPORT void CFArrayInsertValueAtIndex(CFMutableArrayRef array, CFIndex index,
                                         const void* value);
CF_EXPORT void CFArraySetValueAtIndex(CFMutableArrayRef array, CFIndex index, const void* value);
CF_EXPORT void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index);
CF_EXPORT void CFArrayRemoveAllValues(CFMutableArrayRef array);

CF_EXPORT CFTypeID CFDictionaryGetTypeID(void);
CF_EXPORT CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys,
                                             const void** values, CFIndex count,
                                             const CFDictionaryKeyCallBacks* keyCallBacks,
                                             const CFDictionaryValueCallBacks* valueCallBacks);
CF_EXPORT CFMutableDictionaryRef CFDictionaryCreateMutable(
    CFAllocatorRef allocator, CFIndex capacity, const CFDictionaryKeyCallBacks* keyCallBacks,
    const CFDictionaryValueCallBacks* valueCallBacks);
CF_EXPORT CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef allocator,
                                                               CFIndex capacity,
                                                               CFDictionaryRef dictionary);
CF_EXPORT CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary);
CF_EXPORT const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);
CF_EXPORT Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, const void* key,
                                                const void** value);
CF_EXPORT Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key);
/* Keys and values in insertion order; either array may be NULL. */
CF_EXPORT void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys,
                                            const void** values);
CF_EXPORT void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key,
                                    const void* value);
CF_EXPORT void CFDictionaryAddValue(CFMutableDictionaryRef dictionary, const void* key,
                                    const void* value);
CF_EXPORT void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key);
CF_EXPORT void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dictionary);

/* ---- Numbers, booleans, UUIDs -------------------------------------------------------------- */

typedef enum {
    kCFNumberSInt8Type = 1,
    kCFNumberSInt16Type = 2,
    kCFNumberSInt32Type = 3,
    kCFNumberSInt64Type = 4,
    kCFNumberFloat32Type = 5,
    kCFNumberFloat64Type = 6,
    kCFNumberCharType = 7,
    kCFNumberShortType = 8,
    kCFNumberIntType = 9,
    kCFNumberLongType = 10,
    kCFNumberLongLongType = 11,
    kCFNumberFloatType = 12,
    kCFNumberDoubleType = 13,
    kCFNumberCFIndexType = 14
} CFNumberType;

CF_EXPORT CFTypeID CFNumberGetTypeID(void);
CF_EXPORT CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType type,
                                     const void* value);
CF_EXPORT CFNumberType CFNumberGetType(CFNumberRef number);
CF_EXPORT Boolean CFNumberIsFloatType(CFNumberRef number);
/* False when the value had to be cut or rounded to fit the type. */
CF_EXPORT Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value);

CF_EXPORT CFTypeID CFBooleanGetTypeID(void);
CF_EXPORT extern const CFBooleanRef kCFBooleanTrue;
CF_EXPORT extern const CFBooleanRef kCFBooleanFalse;
CF_EXPORT Boolean CFBooleanGetValue(CFBooleanRef boolean);

typedef struct {
    UInt8 byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7;
    UInt8 byte8, byte9, byte10, byte11, byte12, byte13, byte14, byte15;
} CFUUIDBytes;
CF_EXPORT CFTypeID CFUUIDGetTypeID(void);
CF_EXPORT CFUUIDRef CFUUIDCreate(CFAllocatorRef allocator);
CF_EXPORT CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid);
/* Upper-case "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX". */
CF_EXPORT CFStringRef CFUUIDCreateString(CFAllocatorRef allocator, CFUUIDRef uuid);

/* ---- URLs ---------------------------------------------------------------------------------- */

typedef enum { kCFURLPOSIXPathStyle = 0 } CFURLPathStyle;

CF_EXPORT CFTypeID CFURLGetTypeID(void);
/* NULL for text that is not a URL: empty, or holding spaces, control characters or other
 * characters outside the URL character set. */
CF_EXPORT CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef text,
                                         CFURLRef base);
CF_EXPORT CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef path,
                                                 CFURLPathStyle style, Boolean isDirectory);
CF_EXPORT CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator,
                                                           const UInt8* path, CFIndex length,
                                                           Boolean isDirectory);
CF_EXPORT CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef allocator, CFURLRef url,
                                                         CFStringRef component,
                                                         Boolean isDirectory);
CF_EXPORT CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef allocator,
                                                            CFURLRef url);
CF_EXPORT CFStringRef CFURLGetString(CFURLRef url);
CF_EXPORT CFURLRef CFURLGetBaseURL(CFURLRef url);
CF_EXPORT CFStringRef CFURLCopyScheme(CFURLRef url);
CF_EXPORT CFStringRef CFURLCopyHostName(CFURLRef url);
/* -1 when the URL names no port. */
CF_EXPORT SInt32 CFURLGetPortNumber(CFURLRef url);
/* The path as written (percent escapes kept). */
CF_EXPORT CFStringRef CFURLCopyPath(CFURLRef url);
/* "host[:port]" with any user part, as written. */
CF_EXPORT CFStringRef CFURLCopyNetLocation(CFURLRef url);
CF_EXPORT CFStringRef CFURLCopyLastPathComponent(CFURLRef url);
CF_EXPORT Boolean CFURLHasDirectoryPath(CFURLRef url);
/* The decoded POSIX path of a file URL, no trailing "/" except for the root. */
CF_EXPORT CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle style);
CF_EXPORT Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase,
                                                   UInt8* buffer, CFIndex maximumLength);

/* ---- Property lists ------------------------------------------------------------------------ */

typedef enum {
    kCFPropertyListXMLFormat_v1_0 = 100,
    kCFPropertyListBinaryFormat_v1_0 = 200
} CFPropertyListFormat;
typedef enum {
    kCFPropertyListImmutable = 0,
    kCFPropertyListMutableContainers = 1,
    kCFPropertyListMutableContainersAndLeaves = 2
} CFPropertyListMutabilityOptions;

/* Strings, numbers, booleans, data, arrays and dictionaries with string keys; dates are read as
 * their absolute time in a number. NULL (and *error, when given, a new error) for bytes that are
 * not a property list. */
CF_EXPORT CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef allocator, CFDataRef data,
                                                         CFOptionFlags options,
                                                         CFPropertyListFormat* format,
                                                         CFErrorRef* error);
CF_EXPORT CFDataRef CFPropertyListCreateData(CFAllocatorRef allocator, CFPropertyListRef list,
                                             CFPropertyListFormat format, CFOptionFlags options,
                                             CFErrorRef* error);
CF_EXPORT CFTypeID CFErrorGetTypeID(void);
CF_EXPORT CFIndex CFErrorGetCode(CFErrorRef error);

/* ---- Bundles ------------------------------------------------------------------------------- */

CF_EXPORT CFTypeID CFBundleGetTypeID(void);
/* A registered bundle (the main one or a loaded library) by identifier; NULL when none. */
CF_EXPORT CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier);
CF_EXPORT CFBundleRef CFBundleGetMainBundle(void);
/* A bundle of the folder the URL names; NULL when that is not a folder. */
CF_EXPORT CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef url);
CF_EXPORT CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);
/* "Contents/Info.plist"; an empty dictionary when it is missing or malformed. */
CF_EXPORT CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
CF_EXPORT CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);
/* The text of the key in the table ("Localizable" for NULL); the value, or else the key, when
 * the table lacks it. */
CF_EXPORT CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key,
                                                  CFStringRef value, CFStringRef table);
CF_EXPORT CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef name,
                                           CFStringRef type, CFStringRef subFolder);
/* Loads "Contents/MacOS/<CFBundleExecutable>" (or the bundle's own name) with dlopen. */
CF_EXPORT Boolean CFBundleLoadExecutable(CFBundleRef bundle);
CF_EXPORT Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle);
CF_EXPORT void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef name);

/* ---- Time zones and dates ------------------------------------------------------------------ */

typedef struct {
    SInt32 year;
    SInt8 month;
    SInt8 day;
    SInt8 hour;
    SInt8 minute;
    double second;
} CFGregorianDate;

/* Seconds between 1970-01-01 and 2001-01-01, 00:00:00 GMT. */
CF_EXPORT extern const CFTimeInterval kCFAbsoluteTimeIntervalSince1970;

CF_EXPORT CFTypeID CFTimeZoneGetTypeID(void);
/* The zone of TZ (or /etc/localtime); GMT when neither names a zone. */
CF_EXPORT CFTimeZoneRef CFTimeZoneCopySystem(void);
CF_EXPORT void CFTimeZoneResetSystem(void);
CF_EXPORT CFTimeZoneRef CFTimeZoneCreateWithName(CFAllocatorRef allocator, CFStringRef name,
                                                 Boolean tryAbbreviations);
CF_EXPORT CFTimeZoneRef CFTimeZoneCreateWithTimeIntervalFromGMT(CFAllocatorRef allocator,
                                                                CFTimeInterval offset);
CF_EXPORT CFStringRef CFTimeZoneGetName(CFTimeZoneRef zone);
CF_EXPORT CFTimeInterval CFTimeZoneGetSecondsFromGMT(CFTimeZoneRef zone, CFAbsoluteTime at);
CF_EXPORT Boolean CFTimeZoneIsDaylightSavingTime(CFTimeZoneRef zone, CFAbsoluteTime at);

CF_EXPORT CFAbsoluteTime CFAbsoluteTimeGetCurrent(void);
/* A NULL zone is GMT. */
CF_EXPORT CFGregorianDate CFAbsoluteTimeGetGregorianDate(CFAbsoluteTime at, CFTimeZoneRef zone);
CF_EXPORT CFAbsoluteTime CFGregorianDateGetAbsoluteTime(CFGregorianDate date, CFTimeZoneRef zone);
/* 1 = Monday ... 7 = Sunday. */
CF_EXPORT SInt32 CFAbsoluteTimeGetDayOfWeek(CFAbsoluteTime at, CFTimeZoneRef zone);
/* 1 ... 366. */
CF_EXPORT SInt32 CFAbsoluteTimeGetDayOfYear(CFAbsoluteTime at, CFTimeZoneRef zone);

/* ---- File references (path-based) ---------------------------------------------------------- */

enum {
    noErr = 0,
    openErr = -23,
    fnfErr = -43,
    dupFNErr = -48,
    paramErr = -50,
    memFullErr = -108,
    errFSNoMoreItems = -1417,
    coreFoundationUnknownErr = -4960,
    ioErr = -36,
    dskFulErr = -34,
    bdNamErr = -37,
    wPrErr = -44,
    fBsyErr = -47,
    afpAccessDenied = -5000
};

/* A file or folder by its absolute POSIX path; the 1,026 bytes hold any path a file URL can
 * represent here. */
typedef struct {
    char path[1026];
} FSRef;

typedef struct {
    UInt16 length;
    UniChar unicode[255];
} HFSUniStr255;

/* The folder that holds the object and the object's name (at most 255 bytes, UTF-8). */
typedef struct {
    FSRef parent;
    unsigned char name[256];
} FSSpec;

typedef struct {
    UInt64 seconds; /* since 1904-01-01 00:00:00 GMT, as the file system's dates count */
    UInt16 fraction;
} UTCDateTime;

typedef UInt32 FSCatalogInfoBitmap;
enum {
    kFSCatInfoNone = 0,
    kFSCatInfoNodeFlags = 0x00000002,
    kFSCatInfoVolume = 0x00000008,
    kFSCatInfoParentDirID = 0x00000010,
    kFSCatInfoNodeID = 0x00000020,
    kFSCatInfoContentMod = 0x00000080,
    kFSCatInfoFinderInfo = 0x00000800,
    kFSCatInfoDataSizes = 0x00004000,
    kFSCatInfoGettableInfo = 0x0003FFFF
};
enum { kFSNodeIsDirectoryMask = 0x0010 };

typedef struct {
    UInt16 nodeFlags;
    SInt16 volume;
    UInt32 parentDirID;
    UInt32 nodeID;
    UTCDateTime contentModDate;
    UInt8 finderInfo[16]; /* file type (4 bytes), creator (4 bytes), the rest zero */
    UInt64 dataLogicalSize;
} FSCatalogInfo;

typedef struct FSIteratorObject* FSIterator;
enum { kFSIterateFlat = 0 };
typedef UInt32 FSIteratorFlags;

/* Volumes: one, the root file system. */
enum { kOnSystemDisk = -32768, kOnAppropriateDisk = -32767, kUserDomain = -32763,
       kLocalDomain = -32764 };
/* Folder types: temporary items (the user's private temporary folder), Frameworks (under the
 * install root) and the users folder (whose "<login name>/Library" is the user's library
 * folder). */
enum {
    kTemporaryFolderType = 0x74656d70, /* 'temp' */
    kFrameworksFolderType = 0x6672616d, /* 'fram' */
    kUsersFolderType = 0x75737273 /* 'usrs' */
};
enum { kCreateFolder = 1, kDontCreateFolder = 0 };
enum { kTextEncodingUnknown = 0xFFFF };

CF_EXPORT OSErr FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory);
CF_EXPORT OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maximumLength);
CF_EXPORT OSErr FSMakeFSRefUnicode(const FSRef* parent, CFIndex nameLength, const UniChar* name,
                                   UInt32 textEncodingHint, FSRef* newRef);
CF_EXPORT OSErr FSCreateFileUnicode(const FSRef* parent, CFIndex nameLength, const UniChar* name,
                                    FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info,
                                    FSRef* newRef, FSSpec* newSpec);
CF_EXPORT OSErr FSCreateDirectoryUnicode(const FSRef* parent, CFIndex nameLength,
                                         const UniChar* name, FSCatalogInfoBitmap whichInfo,
                                         const FSCatalogInfo* info, FSRef* newRef,
                                         FSSpec* newSpec, UInt32* newDirID);
CF_EXPORT OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo,
                                 FSCatalogInfo* info, HFSUniStr255* name, FSSpec* spec,
                                 FSRef* parent);
/* Writes the content modification date and the finder information (file type and creator). */
CF_EXPORT OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo,
                                 const FSCatalogInfo* info);
CF_EXPORT OSErr FSDeleteObject(const FSRef* ref);
CF_EXPORT OSErr FSRenameUnicode(const FSRef* ref, CFIndex nameLength, const UniChar* name,
                                UInt32 textEncodingHint, FSRef* newRef);
CF_EXPORT OSErr FSOpenIterator(const FSRef* container, FSIteratorFlags flags,
                               FSIterator* iterator);
CF_EXPORT OSErr FSCloseIterator(FSIterator iterator);
/* Entries in directory order; errFSNoMoreItems with the last ones (or none) at the end. */
CF_EXPORT OSErr FSGetCatalogInfoBulk(FSIterator iterator, CFIndex maximumObjects,
                                     CFIndex* actualObjects, Boolean* containerChanged,
                                     FSCatalogInfoBitmap whichInfo, FSCatalogInfo* infos,
                                     FSRef* refs, FSSpec* specs, HFSUniStr255* names);
CF_EXPORT OSErr FSFindFolder(SInt16 volumeOrDomain, OSType folderType, Boolean createFolder,
                             FSRef* found);
CF_EXPORT void FSInvalidateFolderCache(void);
CF_EXPORT CFURLRef CFURLCreateFromFSRef(CFAllocatorRef allocator, const FSRef* ref);
CF_EXPORT Boolean CFURLGetFSRef(CFURLRef url, FSRef* ref);

/* Ticks (1/60 second) since the system started. */
CF_EXPORT UInt32 TickCount(void);

#ifdef __cplusplus
}
#endif

#endif /* MFP_PLATFORM_CF_CFRUNTIME_H */
