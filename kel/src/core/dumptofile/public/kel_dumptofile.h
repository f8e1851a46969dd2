#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Engine;
class KEL_OutputStorage;

// Tees a chain into a file: the whole image of one branch is written at once, the other
// branch goes on with the same image.
class KEL_DumpToFile : public KEL_EngineCreator {
public:
    enum FileType : int { tiff = 0, internal = 1, raw = 2 };

    explicit KEL_DumpToFile(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_DumpToFile() override = default;
    static KEL_DumpToFile* create(KEL_Manager& manager) {
        return kel_construct<KEL_DumpToFile>(manager);
    }

    // The engine the chain goes on from, or null; the file is complete when this returns.
    virtual KEL_Engine* engine(KEL_Engine* input, const char* path, FileType type);
    virtual KEL_Engine* engine(KEL_Engine* input, const wchar_t* path, FileType type);

private:
    template <class Path>
    KEL_Engine* dump(KEL_Engine* input, const Path* path, FileType type);
    KEL_Engine* writer(KEL_Engine* branch, KEL_OutputStorage* storage, FileType type);
};

}  // namespace kel
