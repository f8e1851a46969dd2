// A scan destination of the device: an SMB share or an FTP folder with its login. The password
// is only ever held in the obfuscated form of
// comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine::encryptedData.
#pragma once

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"

// serverType_ is initialised to this same value 0, so a type that is left unset reads as FTP.
inline constexpr std::int32_t kMRVServerTypeFTP = 0;
inline constexpr std::int32_t kMRVServerTypeSMB = 1;

// A new field has to be carried by copyWithZone, encodeWithCoder and initWithCoder alike, or it is
// lost on a copy or a reload.
class comKorvalenNdLoomfieldScannerMRVDeviceServerAddress
    : public comKorvalenNdLoomfieldScannerMRVAddressRecord {
public:
    explicit comKorvalenNdLoomfieldScannerMRVDeviceServerAddress(
        MRVRecordStart start = MRVRecordStart::Init);
    static std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress> create();
    // Group decoding compares kinds by address, so each call must return a reference to the same
    // object and not to a copy.
    static const MRVRecordKind& classKind();
    const MRVRecordKind& kind() const override { return classKind(); }

    // An absent text or password stores the empty one.
    std::int32_t serverType() const override { return serverType_; }
    void setServerType(std::int32_t type) override;
    Text server() const override { return server_; }
    void setServer(const Text& server) override;
    Text share() const override { return share_; }
    void setShare(const Text& share) override;
    Text path() const override { return path_; }
    void setPath(const Text& path) override;
    Text user() const override { return user_; }
    void setUser(const Text& user) override;
    Bytes password() const override { return password_; }
    void setPassword(const Bytes& password) override;
    std::int32_t port() const override { return port_; }
    void setServerPort(std::int32_t port) override;

    std::string serverTypeString() const override;
    std::string portString() const override;
    std::string favoriteString() const override { return {}; }
    // The summary is the server text alone, without share, path or port, and it is absent when
    // server_ is.
    Text information() const override { return server_; }
    void createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                       const GroupList& groups) const override;
    // The data set's copy casts the result to its list's record type without a check, so the
    // returned object must be of this class.
    Pointer copyWithZone() const override;
    void encodeWithCoder(platform::archive::KeyedArchiver& coder) const override;
    static Pointer initWithCoder(platform::archive::KeyedUnarchiver& coder);

private:
    std::int32_t serverType_ = 0;
    Text server_;
    Text share_;
    Text path_;
    Text user_;
    Bytes password_;
    std::int32_t port_ = 0;
};
