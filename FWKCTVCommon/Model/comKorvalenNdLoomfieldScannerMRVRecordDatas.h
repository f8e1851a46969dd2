// One address book as a whole: a list per record kind, the per-kind limits of reading and
// adding, the device administrator password and the device's e-mail subject and body.
// Setters keep what they are given (no copy); copyWithZone is the deep copy that relinks groups.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceContactAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceServerAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxGroup.h"

// Keeps eight lists of shared records, a limit for each kind, a password and two mail texts in one
// movable value. Callers either append through a mutable list reference or replace a whole list
// through its setter, and in both cases the record pointers stay shared with whoever supplied
// them. The limits are plain numbers beside the lists: no list accessor or list setter compares a
// length with them. Groups and addresses sit in separate lists, and only copyWithZone ties the two
// together, so filling the lists does not link anything by itself.
class comKorvalenNdLoomfieldScannerMRVRecordDatas {
public:
    // Copying such a list copies pointers, not records: an edit made through one list shows in the
    // other. That is why a deep copy has to create new records.
    template <class T>
    using List = std::vector<std::shared_ptr<T>>;

    // Has to be spelled out, because declaring any constructor, even a deleted one, suppresses the
    // implicit default constructor. The member initialisers at the end of the class supply the
    // limits.
    comKorvalenNdLoomfieldScannerMRVRecordDatas() = default;
    // The password is wiped when the data set goes.
    ~comKorvalenNdLoomfieldScannerMRVRecordDatas();
    // Copies are deep and explicit (copyWithZone); moving hands the records over.
    comKorvalenNdLoomfieldScannerMRVRecordDatas(
        const comKorvalenNdLoomfieldScannerMRVRecordDatas&) = delete;
    // A memberwise copy would leave two sets sharing every record, so an edit in one would show in
    // the other. Deleting it turns such a copy into a compile error.
    comKorvalenNdLoomfieldScannerMRVRecordDatas& operator=(
        const comKorvalenNdLoomfieldScannerMRVRecordDatas&) = delete;
    // The declared destructor suppresses the implicit moves, so they are requested here. A
    // moved-from set has empty lists but still shows its old limits, because integers are copied
    // by a move.
    comKorvalenNdLoomfieldScannerMRVRecordDatas(comKorvalenNdLoomfieldScannerMRVRecordDatas&&) =
        default;
    // Records the target held before lose one owner and are destroyed only if no other shared
    // pointer still holds them.
    comKorvalenNdLoomfieldScannerMRVRecordDatas& operator=(
        comKorvalenNdLoomfieldScannerMRVRecordDatas&&) = default;

    // New records of every kind, copied in list order; groups linked against the copied lists
    // by their member numbers (not their member sets).
    comKorvalenNdLoomfieldScannerMRVRecordDatas copyWithZone() const;

    // Limits are stored as given, 0 included. Lowering one does not shorten a list that is already
    // longer.
    std::uint32_t myFaxLimit() const { return myFaxLimit_; }
    void setMyFaxLimit(std::uint32_t limit) { myFaxLimit_ = limit; }
    std::uint32_t myFaxGroupLimit() const { return myFaxGroupLimit_; }
    void setMyFaxGroupLimit(std::uint32_t limit) { myFaxGroupLimit_ = limit; }
    std::uint32_t contactLimit() const { return contactLimit_; }
    void setContactLimit(std::uint32_t limit) { contactLimit_ = limit; }
    std::uint32_t faxGroupLimit() const { return faxGroupLimit_; }
    void setFaxGroupLimit(std::uint32_t limit) { faxGroupLimit_ = limit; }
    std::uint32_t emailGroupLimit() const { return emailGroupLimit_; }
    void setEmailGroupLimit(std::uint32_t limit) { emailGroupLimit_ = limit; }
    std::uint32_t serverAddressLimit() const { return serverAddressLimit_; }
    void setServerAddressLimit(std::uint32_t limit) { serverAddressLimit_ = limit; }
    std::uint32_t faxLimit() const { return faxLimit_; }
    void setFaxLimit(std::uint32_t limit) { faxLimit_ = limit; }
    std::uint32_t emailLimit() const { return emailLimit_; }
    void setEmailLimit(std::uint32_t limit) { emailLimit_ = limit; }

    // One text that operations overwrite in place once the device accepts a password.
    std::string& password() { return password_; }
    // Names the member itself, so the reference shows later overwrites and must not outlive the
    // set.
    const std::string& password() const { return password_; }
    void setPassword(std::string password);
    const std::string& emailSubject() const { return emailSubject_; }
    // Taken by value and moved in: a temporary costs no copy, and a caller's named string stays
    // intact.
    void setEmailSubject(std::string subject) { emailSubject_ = std::move(subject); }
    const std::string& emailBody() const { return emailBody_; }
    void setEmailBody(std::string body) { emailBody_ = std::move(body); }

    // The lists themselves: readers append to them.
    List<comKorvalenNdLoomfieldScannerMRVDeviceContactAddress>& deviceContactAddrs() {
        // Appending may reallocate the vector, which invalidates iterators and element references
        // taken earlier. Keep a copy of the shared pointer when a record is needed across an
        // append.
        return deviceContactAddrs_;
    }
    List<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>& deviceFaxGroups() {
        return deviceFaxGroups_;
    }
    List<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>& deviceEmailGroups() {
        return deviceEmailGroups_;
    }
    List<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress>& deviceServerAddrs() {
        return deviceServerAddrs_;
    }
    List<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>& myFaxAddrs() { return myFaxAddrs_; }
    List<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>& myFaxGroups() { return myFaxGroups_; }
    List<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>& deviceFaxAddrs() {
        return deviceFaxAddrs_;
    }
    List<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>& deviceEmailAddrs() {
        return deviceEmailAddrs_;
    }
    // The const covers the list, not the records: a caller with a const set cannot add or remove
    // entries but can still edit a record through its pointer.
    const List<comKorvalenNdLoomfieldScannerMRVDeviceContactAddress>& deviceContactAddrs() const {
        return deviceContactAddrs_;
    }
    const List<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>& deviceFaxGroups() const {
        return deviceFaxGroups_;
    }
    const List<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>& deviceEmailGroups() const {
        return deviceEmailGroups_;
    }
    const List<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress>& deviceServerAddrs() const {
        return deviceServerAddrs_;
    }
    const List<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>& myFaxAddrs() const {
        return myFaxAddrs_;
    }
    const List<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>& myFaxGroups() const {
        return myFaxGroups_;
    }
    const List<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>& deviceFaxAddrs() const {
        return deviceFaxAddrs_;
    }
    const List<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>& deviceEmailAddrs() const {
        return deviceEmailAddrs_;
    }
    // Replaces the whole list and drops the set's hold on the former records. An empty argument
    // clears the list.
    void setDeviceContactAddrs(List<comKorvalenNdLoomfieldScannerMRVDeviceContactAddress> list) {
        deviceContactAddrs_ = std::move(list);
    }
    void setDeviceFaxGroups(List<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup> list) {
        deviceFaxGroups_ = std::move(list);
    }
    void setDeviceEmailGroups(List<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup> list) {
        deviceEmailGroups_ = std::move(list);
    }
    void setDeviceServerAddrs(List<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress> list) {
        deviceServerAddrs_ = std::move(list);
    }
    void setMyFaxAddrs(List<comKorvalenNdLoomfieldScannerMRVMyFaxAddress> list) {
        myFaxAddrs_ = std::move(list);
    }
    void setMyFaxGroups(List<comKorvalenNdLoomfieldScannerMRVMyFaxGroup> list) {
        myFaxGroups_ = std::move(list);
    }
    // Only this list changes. Groups already in the set keep the members they had, so a caller
    // that swaps in new address records has to relink the groups itself.
    void setDeviceFaxAddrs(List<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress> list) {
        deviceFaxAddrs_ = std::move(list);
    }
    void setDeviceEmailAddrs(List<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress> list) {
        deviceEmailAddrs_ = std::move(list);
    }

private:
    // The limit defaults below are repeated in the first case of the unit test, so a changed value
    // has to be changed there too.
    std::uint32_t myFaxLimit_ = 500;
    std::uint32_t myFaxGroupLimit_ = 500;
    std::uint32_t contactLimit_ = 120;
    std::uint32_t faxGroupLimit_ = 6;
    std::uint32_t emailGroupLimit_ = 10;
    std::uint32_t serverAddressLimit_ = 32;
    std::string password_;
    List<comKorvalenNdLoomfieldScannerMRVDeviceContactAddress> deviceContactAddrs_;
    // Member numbers of these groups refer to records in deviceFaxAddrs_.
    List<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup> deviceFaxGroups_;
    // Member numbers of these groups refer to records in deviceEmailAddrs_, so number 1 here and
    // number 1 in a fax group are different records.
    List<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup> deviceEmailGroups_;
    List<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress> deviceServerAddrs_;
    List<comKorvalenNdLoomfieldScannerMRVMyFaxAddress> myFaxAddrs_;
    // Member numbers of these groups refer to records in myFaxAddrs_.
    List<comKorvalenNdLoomfieldScannerMRVMyFaxGroup> myFaxGroups_;
    std::string emailSubject_;
    std::string emailBody_;
    std::uint32_t faxLimit_ = 200;
    std::uint32_t emailLimit_ = 100;
    List<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress> deviceFaxAddrs_;
    List<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress> deviceEmailAddrs_;
};
