/*
 * Describes a file server reached by SMB or FTP: type, host, share, path, user, password bytes and
 * port. New records start as SMB with empty texts. Unset texts or passwords given to the setters
 * become empty values before storeEdit sees them, and copying goes through the same setters.
 * Decoding instead begins with a blank record and writes the fields directly.
 */
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceServerAddress.h"

#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "FWKCTVCommon/Model/MRVDetailText.h"
#include "FWKCTVCommon/Model/MRVLocalized.h"
#include "FWKCTVCommon/Model/MRVRecordArchiveFields.h"
#include "platform/text/StringFormat.h"

using Server = comKorvalenNdLoomfieldScannerMRVDeviceServerAddress;

namespace {

// Goes with the SMB type that a new record starts with.
constexpr std::int32_t kDefaultSmbPort = 139;

std::shared_ptr<comKorvalenNdLoomfieldScannerMRVAddressRecord> make() {
    return std::make_shared<Server>();
}

const MRVRecordKind kKind({"comKorvalenNdLoomfieldScannerMRVDeviceServerAddress", 3, 32, 0, false,
                           "server", "IDS_TREEITEM_DEVICE_SERVER", false, nullptr, nullptr, &make});

// The obfuscated form of the empty password: no bytes at all.
Server::Bytes emptyPassword() {
    return comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine::encryptedData(std::string());
}

// Turns none into an empty string and passes other text through, so that setting none clears a
// field: a share of scans becomes empty.
Server::Text orEmpty(const Server::Text& text) { return text ? text : std::string(); }

}  // namespace

Server::comKorvalenNdLoomfieldScannerMRVDeviceServerAddress(MRVRecordStart start)
    : comKorvalenNdLoomfieldScannerMRVAddressRecord(start) {
    // Blank records skip the defaults, because initWithCoder supplies the values itself.
    if (start != MRVRecordStart::Init) return;
    serverType_ = kMRVServerTypeSMB;
    server_ = share_ = path_ = user_ = std::string();
    password_ = emptyPassword();
    port_ = kDefaultSmbPort;
}

std::shared_ptr<Server> Server::create() { return std::make_shared<Server>(); }

const MRVRecordKind& Server::classKind() { return kKind; }

// Changes the type alone. The port and share stay as they were, so a caller switching protocol
// must set the port too if it should differ. The value isn't checked against the known types.
void Server::setServerType(std::int32_t type) {
    storeEdit(serverType_, type, &Server::setServerType);
}
void Server::setServer(const Text& server) {
    storeEdit(server_, orEmpty(server), &Server::setServer);
}
void Server::setShare(const Text& share) { storeEdit(share_, orEmpty(share), &Server::setShare); }
void Server::setPath(const Text& path) { storeEdit(path_, orEmpty(path), &Server::setPath); }
void Server::setUser(const Text& user) { storeEdit(user_, orEmpty(user), &Server::setUser); }
// Stores the bytes as given and does no conversion, so the caller must pass them in their stored
// form. Only none is replaced, by the form for an empty password.
void Server::setPassword(const Bytes& password) {
    storeEdit(password_, password ? password : emptyPassword(), &Server::setPassword);
}
void Server::setServerPort(std::int32_t port) { storeEdit(port_, port, &Server::setServerPort); }

std::string Server::serverTypeString() const {
    // Both protocol names once per process, as the kind's other class-level texts.
    static const std::string ftp = mrvLocalizedString("IDS_DETAIL_PROTOCOL_FTP");
    static const std::string smb = mrvLocalizedString("IDS_DETAIL_PROTOCOL_SMB");
    // Every type other than FTP gets the SMB name.
    return serverType_ == kMRVServerTypeFTP ? ftp : smb;
}

std::string Server::portString() const { return platform::text::formatString("%d", {port_}); }

void Server::createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                           const GroupList&) const {
    writeDetailText(text, [&](MRVDetailText& detail) {
        detail.fieldLine(serverLabel(), server_.value_or(""));
        detail.fieldLine(serverTypeLabel(), serverTypeString());
        // A share is shown for SMB only. The stored value is kept for other types and shows up
        // again if the type goes back.
        if (serverType_ == kMRVServerTypeSMB) detail.fieldLine(shareLabel(), share_.value_or(""));
        detail.fieldLine(pathLabel(), path_.value_or(""));
        detail.fieldLine(userLabel(), user_.value_or(""));
        detail.fieldLine(portLabel(), portString());
    });
}

// Going through the setters normalises the copy: a text or password unset in the source arrives as
// its empty form. The password bytes are handed over as stored, with no conversion between.
Server::Pointer Server::copyWithZone() const {
    auto copy = create();
    copyBaseFieldsTo(*copy);
    copy->setServerType(serverType_);
    copy->setServer(server_);
    copy->setShare(share_);
    copy->setPath(path_);
    copy->setUser(user_);
    copy->setPassword(password_);
    copy->setServerPort(port_);
    return copy;
}

void Server::encodeWithCoder(platform::archive::KeyedArchiver& coder) const {
    comKorvalenNdLoomfieldScannerMRVAddressRecord::encodeWithCoder(coder);
    coder.encodeInt_forKey(serverType_, "ServerType");
    coder.encodeObject_forKey(server_, "Server");
    coder.encodeObject_forKey(share_, "Share");
    coder.encodeObject_forKey(path_, "Path");
    coder.encodeObject_forKey(user_, "User");
    // The coder takes the bytes themselves, so an unset password must be skipped: dereferencing it
    // would be undefined. The Password key is then absent from the archive.
    if (password_) coder.encodeBytes_forKey(*password_, "Password");
    coder.encodeInt_forKey(port_, "Port");
}

// A misfit in the base fields, a text or the password gives null. The key names have to stay in
// step with encodeWithCoder, or existing archives stop matching.
Server::Pointer Server::initWithCoder(platform::archive::KeyedUnarchiver& coder) {
    auto record = std::make_shared<Server>(MRVRecordStart::Blank);
    const bool fit = record->decodeBaseFields(coder) &&
                     mrvDecodeText(coder, "Server", record->server_) &&
                     mrvDecodeText(coder, "Share", record->share_) &&
                     mrvDecodeText(coder, "Path", record->path_) &&
                     mrvDecodeText(coder, "User", record->user_) &&
                     mrvDecodeBytes(coder, "Password", record->password_);
    if (!fit) return nullptr;
    // Both numbers are read after the check and take no part in it; they are stored without a
    // range test.
    record->serverType_ = coder.decodeInt32ForKey("ServerType");
    record->port_ = coder.decodeInt32ForKey("Port");
    return record;
}
