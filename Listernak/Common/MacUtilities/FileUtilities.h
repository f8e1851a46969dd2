// File references, catalog information, folder iteration and fresh temporary names. Every
// failing file call throws ErrorCodeException with its File Manager code after the diagnostic
// line, unless said otherwise.
#pragma once

#include <cstddef>

#include "Listernak/Common/MacUtilities/CFWrappers.h"

namespace MacUtilities {

class FSRefClass {
public:
    FSRefClass() = default;
    explicit FSRefClass(const FSRef& ref) : ref_(ref) {}
    // The object at a path; -43 (after writing the path to stderr) when there is none.
    FSRefClass(CFStringRef path, CFURLPathStyle style);
    // The named object in the parent.
    FSRefClass(const FSRef& parent, CFStringRef name);
    // The named object in the parent, created (a folder when folderWanted) when missing; -48 when
    // an object of the other kind has the name.
    FSRefClass(bool folderWanted, const FSRef& parent, CFStringRef name);
    // As above for the last component of a path whose parent must exist (-43).
    FSRefClass(bool folderWanted, CFStringRef path, CFURLPathStyle style);

    const FSRef& Ref() const { return ref_; }
    FSRef* RefPtr() { return &ref_; }

    void GetCatalogInfo(FSCatalogInfoBitmap mask, FSCatalogInfo* info, HFSUniStr255* name,
                        FSSpec* spec, FSRef* parent) const;
    void SetCatalogInfo(FSCatalogInfoBitmap mask, const FSCatalogInfo& info) const;
    CFStringRef CopyName() const;
    // A length byte, then at most 255 bytes of the name (UTF-8, the system encoding here).
    void GetName(unsigned char (&buffer)[256]) const;
    void Delete() const;
    void Rename(CFIndex length, const UniChar* name, UInt32 textEncodingHint);
    OSType GetType() const;
    OSType GetCreator() const;
    void SetCreatorAndType(OSType creator, OSType type) const;
    UTCDateTime GetContentModDate() const;
    bool IsDirectory() const;
    UInt32 GetNodeID() const;
    SInt16 GetVolume() const;

private:
    FSRef ref_{};
};

class FSCatalogInfoClass {
public:
    FSCatalogInfoClass(const FSRefClass& ref, FSCatalogInfoBitmap mask);
    const FSCatalogInfo& Info() const { return info_; }

private:
    FSCatalogInfo info_{};
};

// An owned array; resize() to a new count drops the old elements.
template <class T>
class AutoArray {
public:
    AutoArray() = default;
    AutoArray(const AutoArray&) = delete;
    AutoArray& operator=(const AutoArray&) = delete;
    ~AutoArray() { delete[] begin_; }
    void resize(CFIndex count) {
        if (count == end_ - begin_) return;
        delete[] begin_;
        begin_ = end_ = nullptr;
        if (count <= 0) return;
        begin_ = new T[static_cast<std::size_t>(count)]();
        end_ = begin_ + count;
    }
    T* begin() const { return begin_; }
    T* end() const { return end_; }
    CFIndex size() const { return end_ - begin_; }

private:
    T* begin_ = nullptr;
    T* end_ = nullptr;
};

// Arrays for one bulk read; the flags choose which are made: 1 catalog records, 2 names,
// 4 references, 8 specifications.
class FSCatalogInfoList {
public:
    enum { kCatalogInfos = 1, kNames = 2, kRefs = 4, kSpecs = 8 };
    FSCatalogInfoList(unsigned flags, CFIndex capacity);

    unsigned Flags() const { return flags_; }
    CFIndex Capacity() const { return capacity_; }
    FSCatalogInfoBitmap Mask() const { return kFSCatInfoGettableInfo; }
    // Element i (below the capacity); -50 when that array was not made.
    FSCatalogInfo& GetCatalogInfo(CFIndex i) const;
    FSRef& GetRef(CFIndex i) const;
    FSSpec& GetSpec(CFIndex i) const;
    HFSUniStr255& GetName(CFIndex i) const;

    FSCatalogInfo* Infos() const { return infos_.begin(); }
    FSRef* Refs() const { return refs_.begin(); }
    FSSpec* Specs() const { return specs_.begin(); }
    HFSUniStr255* Names() const { return names_.begin(); }

private:
    unsigned flags_;
    CFIndex capacity_;
    AutoArray<FSCatalogInfo> infos_;
    AutoArray<HFSUniStr255> names_;
    AutoArray<FSRef> refs_;
    AutoArray<FSSpec> specs_;
};

class FSIteratorClass {
public:
    FSIteratorClass(const FSRef& container, FSIteratorFlags flags);
    FSIteratorClass(const FSIteratorClass&) = delete;
    FSIteratorClass& operator=(const FSIteratorClass&) = delete;
    ~FSIteratorClass();
    // False at the end of the iteration (the last entries, if any, are in the arrays).
    bool GetCatalogInfoBulk(CFIndex maximum, CFIndex* actual, Boolean* containerChanged,
                            FSCatalogInfoBitmap mask, FSCatalogInfo* infos, FSRef* refs,
                            FSSpec* specs, HFSUniStr255* names);
    bool GetCatalogInfoBulk(FSCatalogInfoList& list, CFIndex* actual);

private:
    FSRef container_;
    FSIteratorFlags flags_;
    FSIterator iterator_ = nullptr;
};

// Seeds random() with the tick count on the first call; the product of two random() values.
UInt32 GetTempNameSeedNumber();
// The volume's temporary-items folder, created when missing.
FSRefClass FindTempFolder(SInt16 volume);
// A new empty file or folder "<prefix><n>" in the temporary-items folder; a name in use takes
// the next number, and nothing existing (a link included) is ever followed or reused. -23 when
// the name would pass 255 units.
void CreateTempNameFSObject(bool folderWanted, SInt16 volume, CFStringRef prefix,
                            FSRefClass& created);

}  // namespace MacUtilities
