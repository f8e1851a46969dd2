// Both readers of whole address-book bytes: the bulk download image and the backup body.
#include <cstddef>
#include <cstdint>

#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"
#include "platform/syslog/SystemLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every malformed record logs an error line, which would go through syslog(3) to the
    // console on every input.
    static platform::DiscardingSystemLog discard;
    platform::setSystemLogForTesting(&discard);
    const std::span<const std::uint8_t> bytes(data, size);
    comKorvalenNdLoomfieldScannerMRVAddressBookPAB client;
    {
        comKorvalenNdLoomfieldScannerMRVAddressBookPAB::Datas datas;
        client.pab_PabDownload_ParseToRecords_outRecordDatas(bytes, &datas);
    }
    {
        comKorvalenNdLoomfieldScannerMRVAddressBookPAB::Datas datas;
        client.pab_Read_BackUpdata_WithPABCommandFormat_outRecordDatas(bytes, &datas);
    }
    return 0;
}
