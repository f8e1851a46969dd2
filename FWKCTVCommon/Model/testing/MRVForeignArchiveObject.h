// An object of any class name that writes whatever keys a test gives it: archives as another
// program could put them on the pasteboard.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/archive/KeyedArchive.h"

class MRVForeignArchiveObject : public platform::archive::Archivable {
public:
    using Writer = std::function<void(platform::archive::KeyedArchiver&)>;
    MRVForeignArchiveObject(std::string className, Writer writer)
        : className_(std::move(className)), writer_(std::move(writer)) {}

    std::string archiveClassName() const override { return className_; }
    void encodeWithCoder(platform::archive::KeyedArchiver& coder) const override { writer_(coder); }

private:
    std::string className_;
    Writer writer_;
};
