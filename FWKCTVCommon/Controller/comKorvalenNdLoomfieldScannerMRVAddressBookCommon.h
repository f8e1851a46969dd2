// The address-book library's one door for the editor: the process-wide target device, every
// device operation as a worker run with a progress window, the change check before a write and
// the record access on a data set.
//
// Device operations are called on the main thread and block it: the worker runs on the
// default-priority dispatch queue while the main thread sits in the delegate's progress window,
// then waits for the worker's result.
//
// Flags word of the device operations: 0x8 administrator password (clear: fax-lock password),
// 0x20 settle a conflict by writing (asking first for the device, and for a PC-fax entry both
// sides changed; the rest of a PC-fax file is merged per entry), 0x40 update by re-reading
// only, 0x800 no progress window. Without 0x20 a device conflict is overwritten without asking
// and a PC-fax conflict reports success without writing: every caller passes 0x20.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVDeviceInformation.h"
#include "FWKCTVCommon/Controller/MRVPasswordAndProgressDelegate.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"

// Facade statuses beyond the client's.
inline constexpr std::uint32_t kMRVFacadeLimitReached = 0x20000002;
inline constexpr std::uint32_t kMRVFacadeCancelled = 0x20000004;
inline constexpr std::uint32_t kMRVFacadeIndexOutOfRange = 0x20000005;
inline constexpr std::uint32_t kMRVFacadeNoDataSet = 0x2000000a;
inline constexpr std::uint32_t kMRVFacadeNoWorkingDataSet = 0x2000000b;
inline constexpr std::uint32_t kMRVFacadeNoClient = 0x20000102;
inline constexpr std::uint32_t kMRVFacadeOnLine = 0x21000001;

inline constexpr std::uint32_t kMRVFlagAdminPassword = 0x8;
inline constexpr std::uint32_t kMRVFlagOverwriteAsk = 0x20;
inline constexpr std::uint32_t kMRVFlagReReadOnly = 0x40;
inline constexpr std::uint32_t kMRVFlagNoProgress = 0x800;

inline constexpr std::uint32_t kMRVCertifyAtAll = 0x1;
inline constexpr std::uint32_t kMRVCertifyKeepPassword = 0x2;
inline constexpr std::uint32_t kMRVCertifyPrompt = 0x4;
inline constexpr std::uint32_t kMRVCertifyRetry = 0x10;

class comKorvalenNdLoomfieldScannerMRVAddressBookCommon {
public:
    using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;
    using PAB = comKorvalenNdLoomfieldScannerMRVAddressBookPAB;
    using DeviceInformation = comKorvalenNdLoomfieldScannerMRVDeviceInformation;
    template <class T>
    using List = Datas::List<T>;

    comKorvalenNdLoomfieldScannerMRVAddressBookCommon() = default;
    explicit comKorvalenNdLoomfieldScannerMRVAddressBookCommon(
        MRVPasswordAndProgressDelegate* delegate)
        : delegate_(delegate) {}

    // Whether the communication library is loaded in this process. A library that is really
    // missing stops the loader before this can answer; the answer matters where it is loaded
    // on demand.
    static bool libComIsInstalled();
    // The probe behind it; tests replace it (nullptr restores the dlopen probe).
    static void setLibComProbeForTesting(std::function<bool()> probe);

    MRVPasswordAndProgressDelegate* delegatePassAndProgress() const { return delegate_; }
    void setDelegatePassAndProgress(MRVPasswordAndProgressDelegate* delegate) {
        delegate_ = delegate;
    }

    // Target device (main thread).
    std::uint32_t
    LstkDevice_SetDestinationDevice_inConnectType_inAddress_inVersion_inDeviceInformation(
        const void* ignored, std::uint32_t connectType, const std::optional<std::string>& address,
        std::uint32_t version, const DeviceInformation* information);
    std::uint32_t LstkDevice_GetIfVersion_inAddress_outVersion(const void* ignored,
                                                               const std::string* address,
                                                               std::uint32_t* outVersion);
    std::uint32_t locationIDOfMatchingUSBDevice();
    // A connected client for the target device; none without information, for an invalid
    // connection type or an address that does not fit the connection record.
    std::unique_ptr<PAB> getAddressBookPabObject(const DeviceInformation* information);

    // Device operations.
    std::uint32_t LstkDevice_GetStatus_withFlag(const void* ignored, std::uint32_t flags);
    std::uint32_t LstkDevice_CertificationPassword_withFlag_outPassword(const void* ignored,
                                                                        std::uint32_t flags,
                                                                        std::string* outPassword);
    std::uint32_t LstkDevice_ReadData_outRecordData_withFlag_inPassword_allowShowPassUI(
        const void* ignored, Datas* outData, std::uint32_t flags, const std::string* password,
        bool allowShowPassUI);
    std::uint32_t
    LstkDevice_UpdateData_inOldData_inNewData_outNewData_withFlag_inPassword_allowShowPassUI(
        const void* ignored, Datas* oldData, const Datas* newData, Datas* outNewData,
        std::uint32_t flags, const std::string* password, bool allowShowPassUI);
    std::optional<std::string> Lstk_GetProductNameByIquiry();

    // Inner operations, one per transfer style.
    std::uint32_t GetDeviceStatus_withFlag(PAB* client, std::uint32_t flags);
    std::uint32_t CertificationDevicePassword_withFlag_outPassword(PAB* client, std::uint32_t flags,
                                                                   std::string* outPassword);
    std::uint32_t ReadDeviceData_With_GetPab_outRecordData_withFlag_inPassword_enableCancel(
        PAB* client, Datas* outData, std::uint32_t flags, const std::string* password,
        bool enableCancel);
    std::uint32_t
    ReadDeviceData_With_PabDownload_outRecordData_withFlag_inPassword_outPassword_allowShowPassUI_enableCancel(
        PAB* client, Datas* outData, std::uint32_t flags, const std::string* password,
        std::string* outPassword, bool allowShowPassUI, bool enableCancel);
    std::uint32_t UpdateDeviceData_With_SetPab_inOldData_inNewData_outNewData_withFlag_inPassword(
        PAB* client, Datas* oldData, const Datas* newData, Datas* outNewData, std::uint32_t flags,
        const std::string* password);
    std::uint32_t
    UpdateDeviceData_With_PabUpload_inOldData_inNewData_outNewData_withFlag_inPassword_outPassword_allowShowPassUI(
        PAB* client, Datas* oldData, const Datas* newData, Datas* outNewData, std::uint32_t flags,
        const std::string* password, std::string* outPassword, bool allowShowPassUI);

    // Three-way change check before a write: old (as last read), new (edited), current (read
    // again now). Only bit 0x20 of the flags is read.
    std::uint32_t
    CheckModification_inNewData_inCurrData_withFlag_isMyFax_outUpdatedMyFax_outUpdatedContact_outUpdatedServer(
        const Datas* oldData, const Datas* newData, const Datas* currentData, std::uint32_t flags,
        bool isMyFax, bool* outUpdatedMyFax, bool* outUpdatedContact, bool* outUpdatedServer);

    // Record access on a data set (see the data-set source for the statuses).
#define MRV_FACADE_DATA_KIND(Kind, Class, Arg)                                                 \
    std::uint32_t LSTKData_Add_##Kind##_inNum_in##Arg(Datas* data, std::uint32_t count,        \
                                                      const std::shared_ptr<Class>& record);   \
    std::uint32_t LSTKData_GetAt_##Kind##_inIndex_out##Arg(Datas* data, std::uint32_t index,   \
                                                           std::shared_ptr<Class>* outRecord); \
    std::uint32_t LSTKData_GetCount_##Kind(const Datas* data);                                 \
    std::uint32_t LSTKData_SetLimit_##Kind##_inLimit(Datas* data, std::uint32_t limit);
    MRV_FACADE_DATA_KIND(MyFax, comKorvalenNdLoomfieldScannerMRVMyFaxAddress, MyFax)
    MRV_FACADE_DATA_KIND(MyFaxGroup, comKorvalenNdLoomfieldScannerMRVMyFaxGroup, MyFaxGroup)
    MRV_FACADE_DATA_KIND(Contact, comKorvalenNdLoomfieldScannerMRVDeviceContactAddress, Contact)
    MRV_FACADE_DATA_KIND(Fax, comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress, Fax)
    MRV_FACADE_DATA_KIND(Email, comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress, Email)
    MRV_FACADE_DATA_KIND(FaxGroup, comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup, FaxGroup)
    MRV_FACADE_DATA_KIND(EMailGroup, comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup, EmailGroup)
    MRV_FACADE_DATA_KIND(ServerAddress, comKorvalenNdLoomfieldScannerMRVDeviceServerAddress, Server)
#undef MRV_FACADE_DATA_KIND
    std::uint32_t LSTKData_Add_EMailSubject_inEmailSubject(Datas* data,
                                                           const std::optional<std::string>& text);
    std::uint32_t LSTKData_Add_EMailBody_inEmailBody(Datas* data,
                                                     const std::optional<std::string>& text);
    std::uint32_t LSTKData_GetAt_EMailSubject_outEmailSubject(const Datas* data,
                                                              std::string* outText);
    std::uint32_t LSTKData_GetAt_EMailBody_outEmailBody(const Datas* data, std::string* outText);
    std::uint32_t LSTKData_GetCount_EMailSubject(const Datas* data);
    std::uint32_t LSTKData_GetCount_EMailBody(const Datas* data);

    // Appends `object` n times; 0x20000002 when the list then holds more than `limit`.
    template <class T>
    std::uint32_t AddObj_withNumb_inMax_inObj(List<T>* list, std::uint32_t count,
                                              std::uint32_t limit,
                                              const std::shared_ptr<T>& object);
    template <class T>
    std::uint32_t GetCount(const List<T>* list) const {
        return list == nullptr ? 0 : static_cast<std::uint32_t>(list->size());
    }

    // PC-fax address files, CSV import and export, backup files and the backup cipher; see
    // the sources for the statuses. Paths are POSIX paths; an empty one is refused.
    static std::optional<std::string> LstkGADFile_GetFileDirectory();
    // Each ".pxd" name of the folder followed by one U+0000.
    static std::string LstkGADFile_GetFileList();
    std::uint32_t LstkGADFile_Read_outRecordData_withFlag(const std::string& path, Datas* outData,
                                                          std::uint32_t flags);
    std::uint32_t LstkGADFile_Write_inRecordData_withFlag(const std::string& path,
                                                          const Datas* data, std::uint32_t flags);
    std::uint32_t LstkGADFile_Update_inOldData_inNewData_outNewData_withFlag(
        const std::string& path, const Datas* oldData, const Datas* newData, Datas* outNewData,
        std::uint32_t flags);
    // The add data set's entries are appended as they are and see their new numbers.
    std::uint32_t LstkGADFile_Add_inAddData_withFlag(const std::string& path, Datas* addData,
                                                     std::uint32_t flags);
    std::uint32_t LstkGADFile_SetIfVersion(std::uint32_t version);
    std::uint32_t Lstk_Initialize(std::uint16_t unused);
    std::uint32_t Lstk_SetHelpFileName(const std::string& name);
    static std::uint32_t gadVersion();
    static std::optional<std::string> helpBookName();
    std::uint32_t Lstk_Import_infilePath_inImportTo_outRecordData_withFlag_outImportedNumb(
        std::uint32_t unused, const std::string& path, std::uint32_t kind, Datas* data,
        std::uint32_t flags, std::uint32_t* outImportedNumber);
    std::uint32_t Lstk_Export_inImportFrom_inRecordData_withFlag(const std::string& path,
                                                                 std::uint32_t kind,
                                                                 const Datas* data,
                                                                 std::uint32_t flags);
    std::uint32_t GADFileRead_isMyFax_outNewData(const std::string& path, bool isMyFax,
                                                 Datas* data);
    // The device-data variant carries server passwords in clear text: its files are 0600.
    std::uint32_t GADFileWrite_isMyFax_inNewData(const std::string& path, bool isMyFax,
                                                 const Datas* data);
    bool FileExist(const std::string& path) const;
    void CreateFileFoldIfNotExist(const std::string& path) const;

    std::uint32_t Lstk_Backup_inRecordData_withFlag_inPassword(const std::string& path,
                                                               const Datas* data,
                                                               std::uint32_t flags,
                                                               const std::string* password);
    std::uint32_t Lstk_Restore_outRecordData_withFlag_inPassword_connectingDeviceInfo(
        const std::string& path, Datas* data, std::uint32_t flags, const std::string* password,
        const DeviceInformation* connectingDevice);
    std::string getBackupSignatureString();

    // Blowfish ECB, big-endian blocks, the last partial block zero-padded: Encode answers the
    // bytes written (the size rounded up to 8; the output must hold them), 0 for a missing
    // pointer or a key that is not 4 to 16 bytes. Decode reads the rounded size from the input
    // and writes `size` bytes.
    std::uint32_t Lstk_Encode_inKeyLen_outByte_inByte_inSize(const std::uint8_t* key,
                                                             std::uint32_t keyLength,
                                                             std::uint8_t* output,
                                                             const std::uint8_t* input,
                                                             std::uint32_t size) const;
    void Lstk_Decode_inKeyLen_outByte_inByte_inSize(const std::uint8_t* key,
                                                    std::uint32_t keyLength, std::uint8_t* output,
                                                    const std::uint8_t* input,
                                                    std::uint32_t size) const;

    // The 0.25 s pauses after a run's last update; tests replace them (nullptr: real sleep).
    static void setPauseForTesting(std::function<void()> pause);

private:
    std::uint32_t checkForUpdate(PAB* client, Datas* oldData, const Datas* newData, Datas* current,
                                 std::uint32_t flags, const std::string* password,
                                 std::string* outPassword, bool allowShowPassUI, bool bulk,
                                 bool* contactChanged, bool* serverChanged);
    std::uint32_t reReadAfterUpdate(PAB* client, Datas* oldData, const Datas* newData,
                                    Datas* outNewData, std::uint32_t flags,
                                    const std::string* password, std::string* outPassword,
                                    bool allowShowPassUI, bool bulk, std::uint32_t result);

    MRVPasswordAndProgressDelegate* delegate_ = nullptr;
};
