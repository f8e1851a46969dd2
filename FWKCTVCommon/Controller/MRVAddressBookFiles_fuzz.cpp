// The readers of outside address-book files: the PC-fax file in both variants (the device-data
// one with a device whose server fields are ANSI-only, so the server check runs) and the backup
// file's wrapper and header. The work grows with the input, which libFuzzer's length bounds.
#include <cstddef>
#include <cstdint>

#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVAddressBookGAD.h"
#include "FWKCTVCommon/Controller/MRVBackupFile.h"
#include "platform/syslog/SystemLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Error lines of malformed files would otherwise go through syslog(3) on every input.
    static platform::DiscardingSystemLog discard;
    platform::setSystemLogForTesting(&discard);
    const std::span<const std::uint8_t> bytes(data, size);
    const comKorvalenNdLoomfieldScannerMRVAddressBookGAD gad;
    comKorvalenNdLoomfieldScannerMRVDeviceInformation device;
    device.setServerAddrFtpAnsiOnly(true);
    device.setServerAddrSmbAnsiOnly(true);
    for (const bool isMyFax : {true, false}) {
        MRVGADBuffer in(bytes);
        comKorvalenNdLoomfieldScannerMRVRecordDatas datas;
        gad.readGADToRecordData_outRecordDatas_inHeader_isMyFax_connectingDeviceInfo(
            in, &datas, kMRVGADHeader, isMyFax, isMyFax ? nullptr : &device);
    }
    MRVBackupFileParts parts;
    mrvParseBackupFile(bytes, "PLOV-WQS", &parts);
    return 0;
}
