// The base of every address-book record: what all kinds share (number, name, favourite flag,
// index key, time, change count), the kind's class-level description, undoable setters that
// count changes through the delegate, labels, validation, archiving, copying, comparison and
// the detail text of the editor.
//
// Records are shared: data-set lists, group member sets, undo actions and the pasteboard hold
// them at once, so they live in std::shared_ptr (made by each class's create()). A record not
// held that way registers no undo. The delegate is the document, not owned.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FWKCTVCommon/Model/MRVRecordDelegate.h"
#include "FWKCTVCommon/Model/MRVRecordError.h"
#include "FWKCTVCommon/Model/MRVRecordKind.h"
#include "platform/archive/KeyedArchive.h"
#include "platform/text/Date.h"
#include "platform/text/StyledText.h"

class MRVDetailText;

enum class MRVComparisonResult { OrderedAscending = -1, OrderedSame = 0, OrderedDescending = 1 };

// How a record starts: with the defaults of its class's init, or blank as decoding and the
// fixed-size exchange build it (absent texts, zero values).
enum class MRVRecordStart { Init, Blank };

class comKorvalenNdLoomfieldScannerMRVAddressRecord
    : public platform::archive::Archivable,
      public std::enable_shared_from_this<comKorvalenNdLoomfieldScannerMRVAddressRecord> {
public:
    using Text = std::optional<std::string>;
    using Bytes = std::optional<std::vector<std::uint8_t>>;
    using Pointer = std::shared_ptr<comKorvalenNdLoomfieldScannerMRVAddressRecord>;
    using GroupList = std::vector<Pointer>;

    explicit comKorvalenNdLoomfieldScannerMRVAddressRecord(
        MRVRecordStart start = MRVRecordStart::Init);
    ~comKorvalenNdLoomfieldScannerMRVAddressRecord() override;
    comKorvalenNdLoomfieldScannerMRVAddressRecord(
        const comKorvalenNdLoomfieldScannerMRVAddressRecord&) = delete;
    comKorvalenNdLoomfieldScannerMRVAddressRecord& operator=(
        const comKorvalenNdLoomfieldScannerMRVAddressRecord&) = delete;

    static std::shared_ptr<comKorvalenNdLoomfieldScannerMRVAddressRecord> create();

    // Class level: classKind() of each class; the operations below answer the kind of the
    // record's own class.
    static const MRVRecordKind& classKind();
    virtual const MRVRecordKind& kind() const { return classKind(); }
    std::int32_t type() const { return kind().type(); }
    std::int32_t maxNumber() const { return kind().maxNumber(); }
    std::uint32_t maxMembers() const { return kind().maxMembers(); }
    bool isGroup() const { return kind().isGroup(); }
    const MRVRecordKind* groupClass() const { return kind().groupClass(); }
    const MRVRecordKind* memberClass() const { return kind().memberClass(); }
    std::optional<platform::BundleImage> typeIcon() const { return kind().typeIcon(); }
    std::optional<std::string> typeString() const { return kind().typeString(); }
    std::optional<platform::BundleImage> groupIcon() const;
    std::string groupString() const;
    bool isSameClass(const comKorvalenNdLoomfieldScannerMRVAddressRecord& other) const {
        return &kind() == &other.kind();
    }

    // Fields of every record.
    std::int32_t number() const { return number_; }
    void setNumber(std::int32_t number);
    const Text& name() const { return name_; }
    void setName(const Text& name);
    bool isFavorite() const { return isFavorite_; }
    void setFavorite(bool favorite);
    const Text& indexKey() const { return indexKey_; }
    void setIndexKey(const Text& indexKey);
    // "%03d" of the number, cached until the number changes.
    virtual std::string numberString() const;
    std::int32_t changeCount() const { return changeCount_; }
    void setChangeCount(std::int32_t count) { changeCount_ = count; }
    MRVRecordDelegate* delegate() const { return delegate_; }
    void setDelegate(MRVRecordDelegate* delegate) { delegate_ = delegate; }

    // The fields of every kind, so that all records can be treated alike: the base answers a
    // neutral value and ignores the setters.
    virtual Text faxNumber() const { return std::string(); }
    virtual void setFaxNumber(const Text&) {}
    virtual Text mailAddress() const { return std::string(); }
    virtual void setMailAddress(const Text&) {}
    virtual std::int32_t serverType() const { return 0; }
    virtual void setServerType(std::int32_t) {}
    virtual Text server() const { return std::string(); }
    virtual void setServer(const Text&) {}
    virtual Text share() const { return std::string(); }
    virtual void setShare(const Text&) {}
    virtual Text path() const { return std::string(); }
    virtual void setPath(const Text&) {}
    virtual Text user() const { return std::string(); }
    virtual void setUser(const Text&) {}
    virtual Bytes password() const { return std::nullopt; }
    virtual void setPassword(const Bytes&) {}
    virtual std::int32_t port() const { return 0; }
    virtual void setServerPort(std::int32_t) {}
    virtual Text company() const { return std::string(); }
    virtual void setCompany(const Text&) {}
    virtual Text memo() const { return std::string(); }
    virtual void setMemo(const Text&) {}
    virtual std::int32_t commMode() const { return 0; }
    const std::optional<platform::text::Date>& timestamp() const { return timestamp_; }
    virtual void setTimestamp(const std::optional<platform::text::Date>&) {}

    // Display texts.
    virtual Text information() const { return std::string(); }
    virtual std::string timestampString() const { return {}; }
    virtual std::string timestampStringForSorting() const { return {}; }
    virtual std::string serverTypeString() const { return {}; }
    virtual std::string portString() const { return {}; }
    virtual std::string commModeString() const { return {}; }
    virtual std::string favoriteString() const;

    // Labels from the application's string tables.
    virtual std::string numberLabel() const;
    virtual std::string nameLabel() const;
    std::string favoriteLabel() const;
    std::string indexKeyLabel() const;
    std::string timestampLabel() const;
    std::string faxNumberLabel() const;
    std::string mailAddressLabel() const;
    std::string serverTypeLabel() const;
    std::string serverLabel() const;
    std::string shareLabel() const;
    std::string pathLabel() const;
    std::string userLabel() const;
    std::string passwordLabel() const;
    std::string portLabel() const;
    std::string companyLabel() const;
    std::string memoLabel() const;

    // Change bookkeeping of the setters and the group operations.
    void didChange();
    void didChangeMembership();

    // Validation: true for an acceptable value; a failure fills the error slot when given.
    bool validateNumber_error(std::int32_t number, MRVRecordError* error) const;
    bool validateName_error(const Text& value, MRVRecordError* error) const;
    bool validateShare_error(const Text& value, MRVRecordError* error) const;
    bool validatePath_error(const Text& value, MRVRecordError* error) const;
    bool validateUser_error(const Text& value, MRVRecordError* error) const;
    // The password as typed, in clear text.
    bool validatePassword_error(const Text& value, MRVRecordError* error) const;
    bool validateCompany_error(const Text& value, MRVRecordError* error) const;
    bool validateMemo_error(const Text& value, MRVRecordError* error) const;
    bool validateIndexKey_error(const Text& value, MRVRecordError* error) const;
    bool validateFaxNumber_error(const Text& value, MRVRecordError* error) const;
    bool validateMailAddress_error(const Text& value, MRVRecordError* error) const;
    bool validateServer_error(const Text& value, MRVRecordError* error) const;
    bool validatePort_withType_error(std::int32_t port, std::int32_t serverType,
                                     MRVRecordError* error) const;
    // Printable single-byte characters, and line feeds when allowed; needs no record.
    static bool validateAsAsciiString_andAllowNewLine_andLabel_andError(const Text& value,
                                                                        bool allowNewLine,
                                                                        const std::string& label,
                                                                        MRVRecordError* error);
    // The checks of the import formats too: no error object.
    static bool validateFaxNumber(const Text& value);
    static bool validateMailAddress_isIncludedInvalidChar(const Text& value,
                                                          bool* isIncludedInvalidChar);

    // Same class, number and name; kinds compare more fields.
    virtual bool isEqualToRecord(const comKorvalenNdLoomfieldScannerMRVAddressRecord* other) const;
    MRVComparisonResult compareByNumber(
        const comKorvalenNdLoomfieldScannerMRVAddressRecord& other) const;
    // Case-folded names; equal names by number.
    MRVComparisonResult compareByName(
        const comKorvalenNdLoomfieldScannerMRVAddressRecord& other) const;

    // Replaces the whole content of `text` with the detail pane's text of the record; `groups`
    // are the groups it belongs to, in display order. An absent text is logged and left.
    virtual void createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                               const GroupList& groups) const;

    // A new record of the same class, without delegate and with change count 0.
    virtual Pointer copyWithZone() const;

    std::string archiveClassName() const override { return kind().className(); }
    void encodeWithCoder(platform::archive::KeyedArchiver& coder) const override;

    std::string description() const;

    // The fixed-size record form of the address-book interface library: a number and a
    // zero-terminated UTF-16 name of at most 32 units (33 with the terminator).
    static Pointer initWithLSTK_Id_name(std::uint16_t number, const char16_t* name);
    void writeToLSTK_Id_name(std::uint16_t* number, char16_t name[33]) const;

protected:
    // The record as an undo target of its own class; null when no shared_ptr holds it.
    template <class Derived>
    std::shared_ptr<Derived> selfAs() {
        return std::static_pointer_cast<Derived>(weak_from_this().lock());
    }
    platform::ui::UndoManager* undoManager() const {
        return delegate_ != nullptr ? delegate_->undoManagerRecord() : nullptr;
    }

    // Registers the call of `setter` with `old`, which undoes an edit.
    template <class Derived, class Argument, class Value>
    void registerUndoCall(void (Derived::*setter)(Argument), Value old) {
        platform::ui::UndoManager* undo = undoManager();
        if (undo == nullptr) return;
        auto self = selfAs<Derived>();
        if (!self) return;
        undo->registerUndoWithTarget(
            this, [self, setter, old = std::move(old)] { ((*self).*setter)(old); });
    }

    // The setter pattern: an equal value does nothing; otherwise undo, store, count.
    template <class Derived, class Field>
    void storeEdit(Field& field, const Field& value, void (Derived::*setter)(const Field&)) {
        if (field == value) return;
        registerUndoCall(setter, field);
        field = value;
        didChange();
    }
    template <class Derived, class Field>
    void storeEdit(Field& field, Field value, void (Derived::*setter)(Field)) {
        if (field == value) return;
        registerUndoCall(setter, field);
        field = value;
        didChange();
    }

    // The frame of every kind's detail text: an absent text is logged and left alone;
    // otherwise the head, then what `body` adds, replace the whole text.
    void writeDetailText(platform::text::StyledText* text,
                         const std::function<void(MRVDetailText&)>& body) const;
    // The two bold head lines: number and name (the PC-fax kinds: name and time).
    virtual void writeDetailHead(MRVDetailText& detail) const;

    // The four base keys; false when a present value has the wrong type or is too long.
    bool decodeBaseFields(platform::archive::KeyedUnarchiver& coder);
    // Copies number, name, index key and favourite flag into a fresh record of this class.
    void copyBaseFieldsTo(comKorvalenNdLoomfieldScannerMRVAddressRecord& copy) const;

    // The PC-fax kinds' setTimestamp: an absent time is ignored; otherwise the old time (even
    // an equal or absent one) is registered for undo and the new one stored, without counting,
    // so an edit and its stamp undo as one step.
    template <class Derived>
    void storeTimestampWithUndo(
        const std::optional<platform::text::Date>& time,
        void (Derived::*setter)(const std::optional<platform::text::Date>&)) {
        if (!time) return;
        registerUndoCall(setter, timestamp_);
        timestamp_ = time;
    }
    // Decoders store the time directly.
    void storeTimestamp(const std::optional<platform::text::Date>& time) { timestamp_ = time; }

    // Stored directly by decoders, which bypass the setters.
    std::int32_t number_ = 0;
    Text name_;
    bool isFavorite_ = false;
    Text indexKey_;

private:
    void bookkeep(void (MRVRecordDelegate::*tell)(comKorvalenNdLoomfieldScannerMRVAddressRecord&));

    std::int32_t changeCount_ = 0;
    mutable std::optional<std::string> numberString_;
    std::optional<platform::text::Date> timestamp_;
    MRVRecordDelegate* delegate_ = nullptr;
};

using MRVAddressRecordPointer = comKorvalenNdLoomfieldScannerMRVAddressRecord::Pointer;
