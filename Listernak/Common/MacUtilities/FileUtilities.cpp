/*
 * Wraps the File Manager's calls on FSRefs, catalog information and folder iterators, turning
 * their error codes into exceptions. The low-level helpers that find or create an item return the
 * code instead, because their callers treat "not found" and "name taken" as normal outcomes: the
 * first leads to creation, the second to another temporary name. A path is first split into its
 * parent's reference and a last component, so that items that do not exist yet can be named.
 */
#include "Listernak/Common/MacUtilities/FileUtilities.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Listernak/Common/MacUtilities/URLUtilities.h"

namespace MacUtilities {

namespace {

constexpr const char* kThrowSourceName = "Common/MacUtilities/FileUtilities";

// The diagnostic carries the line of the throw below, whichever call failed; only the code tells
// failures apart.
void check(OSErr result) {
    if (result != noErr) THROW_ERROR_CODE(result);
}

// The UTF-16 units of a name.
std::vector<UniChar> unitsOf(CFStringRef name) {
    std::vector<UniChar> units(static_cast<std::size_t>(CFStringGetLength(name)));
    CFStringGetCharacters(name, CFRangeMake(0, static_cast<CFIndex>(units.size())), units.data());
    return units;
}

// Returns the code without throwing, so that the creating constructor can tell fnfErr from a real
// failure.
OSErr makeRefInParent(const FSRef& parent, CFStringRef name, FSRef& ref) {
    const auto units = unitsOf(name);
    return FSMakeFSRefUnicode(&parent, static_cast<CFIndex>(units.size()), units.data(),
                              kTextEncodingUnknown, &ref);
}

OSErr createInParent(bool folderWanted, const FSRef& parent, const UniChar* name,
                     CFIndex length, FSRef& ref) {
    return folderWanted ? FSCreateDirectoryUnicode(&parent, length, name, kFSCatInfoNone, nullptr,
                                                   &ref, nullptr, nullptr)
                        : FSCreateFileUnicode(&parent, length, name, kFSCatInfoNone, nullptr, &ref,
                                              nullptr);
}

FSCatalogInfo catalogInfo(const FSRef& ref, FSCatalogInfoBitmap mask) {
    // Only the fields chosen by the mask are filled in; the others stay zero, so a caller must
    // read no field that it did not ask for.
    FSCatalogInfo info{};
    check(FSGetCatalogInfo(&ref, mask, &info, nullptr, nullptr, nullptr));
    return info;
}

OSType readOSType(const UInt8* bytes) {
    // Most significant byte first, whatever the machine's byte order: 01 02 03 04 gives
    // 0x01020304. The bytes are widened before the shift so that a high first byte cannot overflow
    // a signed int.
    return static_cast<OSType>(bytes[0]) << 24 | static_cast<OSType>(bytes[1]) << 16 |
           static_cast<OSType>(bytes[2]) << 8 | bytes[3];
}

void writeOSType(OSType value, UInt8* bytes) {
    bytes[0] = static_cast<UInt8>(value >> 24);
    bytes[1] = static_cast<UInt8>(value >> 16);
    bytes[2] = static_cast<UInt8>(value >> 8);
    bytes[3] = static_cast<UInt8>(value);
}

// The reference of a path's parent and the path's last component.
void splitPath(CFStringRef path, CFURLPathStyle style, FSRef& parent, AutoCFString& last) {
    // The last component need not exist, but its parent must: CFURLGetFSRef fails for a missing
    // folder, which is reported as fnfErr.
    const AutoCFURL url(CFURLCreateWithFileSystemPath(nullptr, path, style, false));
    if (url.IsNull()) THROW_ERROR_CODE(memFullErr);
    const AutoCFURL folder(CFURLCreateCopyDeletingLastPathComponent(nullptr, url));
    last.Reset(CFURLCopyLastPathComponent(url));
    if (folder.IsNull() || last.IsNull()) THROW_ERROR_CODE(memFullErr);
    if (!CFURLGetFSRef(folder, &parent)) THROW_ERROR_CODE(fnfErr);
}

}  // namespace

FSRefClass::FSRefClass(CFStringRef path, CFURLPathStyle style) {
    const AutoCFURL url(CFURLCreateWithFileSystemPath(nullptr, path, style, false));
    // The item itself must exist. Its path is printed first because the exception carries only the
    // code.
    if (url.IsNull() || !CFURLGetFSRef(url, &ref_)) {
        std::string text;
        CFStringClass(path, false).GetString(text, kCFStringEncodingUTF8, '?');
        std::fprintf(stderr, "%s\n", text.c_str());
        THROW_ERROR_CODE(fnfErr);
    }
}

FSRefClass::FSRefClass(const FSRef& parent, CFStringRef name) {
    check(makeRefInParent(parent, name, ref_));
}

// Opens the item or creates it when missing. An existing item of the other kind is refused: if a
// folder is wanted and the name belongs to a file, IsDirectory gives false, which differs from
// true, and dupFNErr is thrown. A new item needs no such test.
FSRefClass::FSRefClass(bool folderWanted, const FSRef& parent, CFStringRef name) {
    const OSErr found = makeRefInParent(parent, name, ref_);
    if (found == fnfErr) {
        const auto units = unitsOf(name);
        check(createInParent(folderWanted, parent, units.data(),
                             static_cast<CFIndex>(units.size()), ref_));
        return;
    }
    check(found);
    if (IsDirectory() != folderWanted) THROW_ERROR_CODE(dupFNErr);
}

FSRefClass::FSRefClass(bool folderWanted, CFStringRef path, CFURLPathStyle style) {
    FSRef parent{};
    AutoCFString last;
    splitPath(path, style, parent, last);
    *this = FSRefClass(folderWanted, parent, last);
}

void FSRefClass::GetCatalogInfo(FSCatalogInfoBitmap mask, FSCatalogInfo* info,
                                HFSUniStr255* name, FSSpec* spec, FSRef* parent) const {
    check(FSGetCatalogInfo(&ref_, mask, info, name, spec, parent));
}

void FSRefClass::SetCatalogInfo(FSCatalogInfoBitmap mask, const FSCatalogInfo& info) const {
    check(FSSetCatalogInfo(&ref_, mask, &info));
}

CFStringRef FSRefClass::CopyName() const {
    HFSUniStr255 name{};
    GetCatalogInfo(kFSCatInfoNone, nullptr, &name, nullptr, nullptr);
    // Created here, so the caller owns the reference and must release it.
    CFStringRef text = CFStringCreateWithCharacters(nullptr, name.unicode, name.length);
    if (text == nullptr) THROW_ERROR_CODE(memFullErr);
    return text;
}

void FSRefClass::GetName(unsigned char (&buffer)[256]) const {
    const AutoCFString name(CopyName(), true);
    std::vector<char> bytes;
    CFStringClass(name).GetString(bytes, CFStringGetSystemEncoding(), '?');
    // The result is a Pascal string: the length in byte 0, then at most 255 bytes with no
    // terminator. The converted text ends in a terminator, which the subtraction leaves out, so
    // five characters of one byte each give length 5.
    const std::size_t length = std::min<std::size_t>(bytes.size() - 1, 255);
    buffer[0] = static_cast<unsigned char>(length);
    std::memcpy(buffer + 1, bytes.data(), length);
}

void FSRefClass::Delete() const { check(FSDeleteObject(&ref_)); }

void FSRefClass::Rename(CFIndex length, const UniChar* name, UInt32 textEncodingHint) {
    FSRef renamed{};
    check(FSRenameUnicode(&ref_, length, name, textEncodingHint, &renamed));
    // Later calls must use the reference that the rename returned. If the rename throws, the old
    // one is kept.
    ref_ = renamed;
}

OSType FSRefClass::GetType() const {
    return readOSType(catalogInfo(ref_, kFSCatInfoFinderInfo).finderInfo);
}

OSType FSRefClass::GetCreator() const {
    // The type takes the first four bytes of the Finder information and the creator the next four.
    return readOSType(catalogInfo(ref_, kFSCatInfoFinderInfo).finderInfo + 4);
}

void FSRefClass::SetCreatorAndType(OSType creator, OSType type) const {
    // The current information is read first, so that writing the field back changes only its first
    // eight bytes and keeps the rest.
    FSCatalogInfo info = catalogInfo(ref_, kFSCatInfoFinderInfo);
    writeOSType(type, info.finderInfo);
    writeOSType(creator, info.finderInfo + 4);
    SetCatalogInfo(kFSCatInfoFinderInfo, info);
}

UTCDateTime FSRefClass::GetContentModDate() const {
    return catalogInfo(ref_, kFSCatInfoContentMod).contentModDate;
}

bool FSRefClass::IsDirectory() const {
    return (catalogInfo(ref_, kFSCatInfoNodeFlags).nodeFlags & kFSNodeIsDirectoryMask) != 0;
}

UInt32 FSRefClass::GetNodeID() const { return catalogInfo(ref_, kFSCatInfoNodeID).nodeID; }

SInt16 FSRefClass::GetVolume() const { return catalogInfo(ref_, kFSCatInfoVolume).volume; }

FSCatalogInfoClass::FSCatalogInfoClass(const FSRefClass& ref, FSCatalogInfoBitmap mask) {
    ref.GetCatalogInfo(mask, &info_, nullptr, nullptr, nullptr);
}

// Arrays that the flags do not ask for stay empty, which saves memory. The capacity is also the
// largest number of items that one bulk call may return.
FSCatalogInfoList::FSCatalogInfoList(unsigned flags, CFIndex capacity)
    : flags_(flags), capacity_(capacity) {
    if (flags & kCatalogInfos) infos_.resize(capacity);
    if (flags & kNames) names_.resize(capacity);
    if (flags & kRefs) refs_.resize(capacity);
    if (flags & kSpecs) specs_.resize(capacity);
}

namespace {
template <class T>
T& element(const AutoArray<T>& array, CFIndex i) {
    // An array that was not asked for gives paramErr. The index itself is not checked, so it must
    // be from 0 to below the capacity.
    if (array.begin() == nullptr) THROW_ERROR_CODE(paramErr);
    return array.begin()[i];
}
}  // namespace

FSCatalogInfo& FSCatalogInfoList::GetCatalogInfo(CFIndex i) const { return element(infos_, i); }
FSRef& FSCatalogInfoList::GetRef(CFIndex i) const { return element(refs_, i); }
FSSpec& FSCatalogInfoList::GetSpec(CFIndex i) const { return element(specs_, i); }
HFSUniStr255& FSCatalogInfoList::GetName(CFIndex i) const { return element(names_, i); }

FSIteratorClass::FSIteratorClass(const FSRef& container, FSIteratorFlags flags)
    : container_(container), flags_(flags) {
    check(FSOpenIterator(&container_, flags_, &iterator_));
}

FSIteratorClass::~FSIteratorClass() {
    if (iterator_ != nullptr) FSCloseIterator(iterator_);
}

bool FSIteratorClass::GetCatalogInfoBulk(CFIndex maximum, CFIndex* actual,
                                         Boolean* containerChanged, FSCatalogInfoBitmap mask,
                                         FSCatalogInfo* infos, FSRef* refs, FSSpec* specs,
                                         HFSUniStr255* names) {
    const OSErr result = FSGetCatalogInfoBulk(iterator_, maximum, actual, containerChanged, mask,
                                              infos, refs, specs, names);
    // False means that the end was reached, not that this batch is empty: the File Manager can
    // report errFSNoMoreItems together with the last items, so callers must use the actual count
    // before they stop.
    if (result == errFSNoMoreItems) return false;
    check(result);
    return true;
}

bool FSIteratorClass::GetCatalogInfoBulk(FSCatalogInfoList& list, CFIndex* actual) {
    return GetCatalogInfoBulk(list.Capacity(), actual, nullptr, list.Mask(), list.Infos(),
                              list.Refs(), list.Specs(), list.Names());
}

UInt32 GetTempNameSeedNumber() {
    static bool seeded = false;
    if (!seeded) {
        srandom(TickCount());
        seeded = true;
    }
    // Widened before multiplying: each random() value is below 2^31, so the product fits in 64
    // bits, and its low 32 bits are kept. The numbers may repeat, which the caller handles by
    // trying the next one.
    const auto a = static_cast<UInt64>(random());
    const auto b = static_cast<UInt64>(random());
    return static_cast<UInt32>(a * b);
}

FSRefClass FindTempFolder(SInt16 volume) {
    FSInvalidateFolderCache();
    FSRef folder{};
    check(FSFindFolder(volume, kTemporaryFolderType, kCreateFolder, &folder));
    return FSRefClass(folder);
}

// Tries names until one can be created. The creation is itself the test for a free name, so no
// other process can take the name between a check and its use. With prefix "tmp" and number 41, a
// taken "tmp41" leads to "tmp42"; after the largest 32-bit number the count goes on from 0.
void CreateTempNameFSObject(bool folderWanted, SInt16 volume, CFStringRef prefix,
                            FSRefClass& created) {
    const FSRefClass folder = FindTempFolder(volume);
    UInt32 n = GetTempNameSeedNumber();
    for (;;) {
        AutoCFMutableString name(CFStringCreateMutable(nullptr, 0), true);
        if (prefix != nullptr) CFStringAppend(name, prefix);
        CFMutableStringClass(name).Append(nullptr, CFSTR("%u"), static_cast<unsigned>(n));
        HFSUniStr255 units{};
        if (!CFMutableStringClass(name).GetCharacters(units)) THROW_ERROR_CODE(openErr);
        FSRef made{};
        const OSErr result = createInParent(folderWanted, folder.Ref(), units.unicode,
                                            units.length, made);
        if (result == noErr) {
            // Assigned only on success, so the caller's reference is unchanged if an exception is
            // thrown.
            created = FSRefClass(made);
            return;
        }
        // Only a taken name is worth another try. Any other error would most likely come back for
        // each name, and the loop would not end.
        if (result != dupFNErr) THROW_ERROR_CODE(result);
        ++n;
    }
}

}  // namespace MacUtilities
