// The scan job: reservation, page set-up, block reads and the hand-over of image data.
#include <cstring>
#include <functional>
#include <limits>

#include "Common/MRVSecureWipe.h"
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVCommandBodies.h"
#include "FWKCommunication/ScanExecute/MRVScanExecuteGuard.h"
#include "FWKCommunication/ScanExecute/MRVScanExecuteVellBlock.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"
#include "Logger/Logger.h"

using Engine = comKorvalenNdLoomfieldScannerMRVScanExecute;
using Header = comKorvalenNdLoomfieldScannerMRVPSCHeader;
using Utility = comKorvalenNdLoomfieldScannerMRVUtility;

namespace {

// 8 bytes of reply header followed by 12 bytes of block header. A shorter reply cannot be parsed
// as a block.
constexpr std::size_t kBlockHeaderReplySize = 8 + 12;
// Upper limit for one decoded piece; a block with more rows is handed over in several pieces.
constexpr std::size_t kDecodedCapacity = 786532;

// Gives a command an empty reply with its memory reserved in advance. Callers take a new one for
// each command, so bytes of an earlier answer cannot be mistaken for the current one.
Engine::Reply newReply() {
    Engine::Reply reply;
    reply.reserve(Engine::kReplyCapacity);
    return reply;
}

// Copies a text field and keeps the copy terminated, whatever the caller left in the field.
template <std::size_t N>
void copyText(char (&to)[N], const char (&from)[N]) {
    std::memcpy(to, from, N);
    // The last byte is given up even if the field was full: with N = 4, the bytes "abcd" become
    // "abc".
    to[N - 1] = '\0';
}

}  // namespace

// Turns the request into the window the device will scan. The geometry is copied unchanged, the
// threshold is fixed at 128, and the pixel depth is worked out from the request. A null target is
// ignored.
void Engine::CreateSetWindowParamFromScanParam_setWindowParam(
    const _MRVScanParams& params, _MRVCommandSetWindowParam* setWindowParam) {
    if (!setWindowParam) return;
    setWindowParam->resolutionX = params.resolutionX;
    setWindowParam->resolutionY = params.resolutionY;
    setWindowParam->imageAreaOriginX = params.imageAreaOriginX;
    setWindowParam->imageAreaOriginY = params.imageAreaOriginY;
    setWindowParam->imageAreaWidth = params.imageAreaWidth;
    setWindowParam->imageArealength = params.imageArealength;
    setWindowParam->transferAreaOriginX = params.transferAreaOriginX;
    setWindowParam->transferAreaOriginY = params.transferAreaOriginY;
    setWindowParam->transferAreaWidth = params.transferAreaWidth;
    setWindowParam->transferArealength = params.transferArealength;
    setWindowParam->threshold = 128;
    // Only the low byte fits in the command, so a value of 0x145 would go out as 0x45.
    setWindowParam->imageComposition = static_cast<std::uint8_t>(params.imageComposition & 0xFF);
    setWindowParam->bitsPerPixel = Utility::getOutPutImageInfor(&params).bitmapBitsPerPixel;
}

// Entry point of a scan. The request is taken by value because the job erases the password in it;
// the caller's own copy is not touched.
std::int32_t Engine::doScan_withDelegateUI(_MRVScanParams params, ScannerUI* delegateUI) {
    errorCode_ = MRVResult::NO_ERROR;
    ui_delegate_ = delegateUI;
    // The delegate is borrowed for one scan. Clearing it in a destructor covers each way out of
    // the function, an exception included, so the engine does not keep a pointer to an object that
    // may be gone.
    struct ClearDelegate {
        Engine* engine;
        ~ClearDelegate() { engine->ui_delegate_ = nullptr; }
    } clearDelegate{this};
    // reserveDevice wipes the password early, but a job that stops before that point, for example
    // without a connection, relies on this one.
    const mfp::WipeOnExit wipePassword(params.sPassword);
    return guarded(MRVResult::SCANNER_INTERNAL_ERROR,
                   [&] { return runScanJob(params, delegateUI); });
}

// Shared ending for a failed command: logs its name, code and reply bytes, then passes the code to
// checkToCancel_andScanMode. Callers return the value from here, not the code they passed in.
std::int32_t Engine::failCommand(const char* command, std::int32_t code, const Reply& reply) {
    MRV_LOG_ERRORF("*** error in command: %s with result: 0x%x", command, code);
    LogHexDataError(reply);
    return checkToCancel_andScanMode(code, 0);
}

// Runs the whole job: connect, optional wake-up, reserve, check, then one turn of the loop per
// page, and endJob at the end. Reservation comes before the other checks because the later
// commands belong to the reserved session.
std::int32_t Engine::runScanJob(_MRVScanParams& params, ScannerUI* delegateUI) {
    if (!m_connection) StartConnection();
    // The second test is needed because StartConnection can leave the connection empty.
    if (!m_connection) return MRVResult::SCANNER_INTERNAL_ERROR;
    if (!m_connection->IsConnectStatusOK()) {
        // Dropping a connection with a bad status makes the next job open a new one instead of
        // finding the same one again.
        m_connection.reset();
        return MRVResult::SCANNER_INTERNAL_ERROR;
    }
    // Without a divisor the page geometry cannot be computed.
    if (params.measureUnitDivisor == 0) {
        MRV_LOG_ERROR("doScan: the request has no measure unit divisor");
        return MRVResult::ILLEGAL_REQUEST;
    }

    if (deviceInfor_.isUseWakeup == 1) {
        if (delegateUI) delegateUI->showWarmUpMsg();
        Reply reply = newReply();
        const std::int32_t result = RunCommand_WakeUp(&reply);
        // The message is taken down before the result is checked, so it does not stay on screen
        // when the wake-up fails.
        if (delegateUI) delegateUI->doneWarmUpMsg();
        if (result != MRVResult::NO_ERROR) {
            MRV_LOG_FATALF("Wakeup is error -> stop: %d", result);
            return result;
        }
    }
    std::int32_t result = reserveDevice(params);
    if (result != MRVResult::NO_ERROR) return result;
    result = checkDeviceReady(params);
    if (result != MRVResult::NO_ERROR) return result;

    for (;;) {
        // The user is asked before each page is set up, so a cancel between pages does not start
        // another one. A cancel by the user is not an error and returns NO_ERROR.
        if (delegateUI && delegateUI->CheckUserRequestCancel()) {
            CancelScanJob();
            return MRVResult::NO_ERROR;
        }
        result = setUpPage(params);
        if (result != MRVResult::NO_ERROR) return result;
        bool needCancel = false;
        result = readPage(params, delegateUI, &needCancel);
        // Must come before the test of result. An unknown device status sets both the flag and an
        // error, and the job then has to be cancelled as well as reported. When the delegate asked
        // for the cancel, result is NO_ERROR.
        if (needCancel) {
            CancelScanJob();
            return result;
        }
        if (result != MRVResult::NO_ERROR) return result;
        // Outside feeder mode there is one page per job. With the feeder, TestUnitReady below
        // tells whether paper is left: if so, the loop sets up the next page, otherwise the job
        // ends normally.
        if (params.scanMode != kMRVScanModeFeeder) break;

        MRV_LOG_DEBUGF("+++ (0x%x) TestUnitReady(check-adf-paper) +++", m_clientID);
        Reply reply = newReply();
        result = RunCommand_TestUnitReady(&reply);
        if (result != MRVResult::NO_ERROR) {
            return failCommand("TestUnitReady(check-adf-paper)", result, reply);
        }
        const auto header = GetHeaderInformationFromOutputData(reply);
        if (!header || header->paper() == 0) break;
    }
    return endJob();
}

// Reserves the device for the job and repeats the attempt while another user holds it. The request
// is not const because its password is erased as soon as it has been copied.
std::int32_t Engine::reserveDevice(_MRVScanParams& params) {
    _MRVCommandReserveParam reserve{};
    // The command has its own copy of the password, which is wiped on every return below.
    const mfp::WipeOnExit wipeReserve(reserve);
    copyText(reserve.codeSet, params.sCodeSet);
    copyText(reserve.hostName, params.sHostName);
    copyText(reserve.userName, params.sUserName);
    copyText(reserve.groupName, params.sGroupName);
    copyText(reserve.password, params.sPassword);
    // Every later copy of the request (the delegate gets one per piece) is without it.
    mfp::secureWipe(params.sPassword, sizeof params.sPassword);
    std::int32_t result = MRVResult::SCANNER_INTERNAL_ERROR;
    for (int attempt = 1; attempt <= kReserveUnitAttempts; ++attempt) {
        MRV_LOG_DEBUGF("+++ (0x%x) ReserveUnit +++", m_clientID);
        Reply reply = newReply();
        result = RunCommand_ReserveUnit_withParam_outData(params.scanRequestType, reserve, &reply);
        if (result == MRVResult::NO_ERROR) return result;
        // Only a reservation conflict is worth another attempt; other failures end the loop at
        // once. The last attempt also leaves here, so there is no pause without a retry after it:
        // with 3 attempts there would be 2 pauses.
        if (result != MRVResult::DEVICE_RESERVATION_CONFLICT || attempt == kReserveUnitAttempts) {
            break;
        }
        MRV_LOG_DEBUG("Reservation is conflict, need retry");
        pause();
    }
    MRV_LOG_FATAL("Reservation is error, timeout -> stop");
    return result;
}

// Checks the device once before the first page. Inquiry has to succeed in every mode, while the
// paper flag counts only for the feeder, since other modes do not draw from it.
std::int32_t Engine::checkDeviceReady(const _MRVScanParams& params) {
    {
        MRV_LOG_DEBUGF("+++ (0x%x) Iquiry +++", m_clientID);
        Reply reply = newReply();
        const std::int32_t result = RunCommand_Inquiry(&reply);
        if (result != MRVResult::NO_ERROR) return failCommand("Iquiry", result, reply);
    }
    MRV_LOG_DEBUGF("+++ (0x%x) TestUnitReady +++", m_clientID);
    Reply reply = newReply();
    const std::int32_t result = RunCommand_TestUnitReady(&reply);
    if (result != MRVResult::NO_ERROR) return failCommand("TestUnitReady", result, reply);
    if (params.scanMode != kMRVScanModeFeeder) return MRVResult::NO_ERROR;
    const auto header = GetHeaderInformationFromOutputData(reply);
    // Here a reply without a readable header is an error, because nothing has been scanned yet and
    // the paper state is unknown.
    if (!header) {
        MRV_LOG_ERROR("*** error TestUnitReady return invalid data ***");
        return checkToCancel_andScanMode(MRVResult::SCANNER_INTERNAL_ERROR, 0);
    }
    if (header->paper() == 0) {
        MRV_LOG_ERROR("*** error MEDIA_NOT_PRESENT ***");
        return checkToCancel_andScanMode(MRVResult::MEDIA_NOT_PRESENT, 0);
    }
    return MRVResult::NO_ERROR;
}

// Sends the seven commands that prepare and start one page. It runs again for every page, as
// Initialize at the head of the list begins the set-up anew.
std::int32_t Engine::setUpPage(const _MRVScanParams& params) {
    const _MRVCommandSelectMUPParam mup{params.basicMeasureUnit, params.measureUnitDivisor};
    // The back-side field is reduced to 0 or 1, whatever non-zero value the device record holds.
    const _MRVCommandSelectSDPParam sdp{
        params.scanMode, params.duplex,
        static_cast<std::int8_t>(deviceInfor_.isSupportBackSideDevice != 0 ? 1 : 0)};
    _MRVCommandSetWindowParam window{};
    CreateSetWindowParamFromScanParam_setWindowParam(params, &window);

    // One command with its log text and the name used in error messages. logLine is a format
    // string and must contain exactly one conversion, for the client ID.
    struct Step {
        const char* logLine;
        const char* name;
        std::function<std::int32_t(Reply*)> run;
    };
    // The order is the protocol: units and sub-device are selected before the window is set, and
    // Scan comes last. Some entries refer to mup, sdp and window by reference, so these must live
    // as long as the table. Of the ModeSense replies, only the result code is used.
    const Step steps[] = {
        {"+++ (0x%x) Initialize(Normal) (before each page) +++", "Initialize(Normal)",
         [this](Reply* r) { return RunCommand_InitializeNormal(r); }},
        {"+++ (0x%x) ModeSelect(MeasureUnitPage) +++", "ModeSelect(MUP)",
         [&](Reply* r) { return RunCommand_ModeSelectMUP_outData(mup, r); }},
        {"+++ (0x%x) ModeSense(MeasureUnitPage) +++", "ModeSense(MUP)",
         [this](Reply* r) { return RunCommand_ModeSenseMUP(r); }},
        {"+++ (0x%x) ModeSelect(SubDevicesPage) +++", "ModeSelect(SDP)",
         [&](Reply* r) { return RunCommand_ModeSelectSDP_outData(sdp, r); }},
        {"+++ (0x%x) ModeSense(SubDevicesPage) +++", "ModeSense(SDP)",
         [this](Reply* r) { return RunCommand_ModeSenseSDP(r); }},
        {"+++ (0x%x) SetWindow +++", "SetWindow",
         [&](Reply* r) { return RunCommand_SetWindow_outData(window, r); }},
        {"+++ (0x%x) Scan +++", "Scan", [this](Reply* r) { return RunCommand_Scan(r); }},
    };
    for (const Step& step : steps) {
        MRV_LOG_DEBUGF(step.logLine, m_clientID);
        Reply reply = newReply();
        const std::int32_t result = step.run(&reply);
        // The first failure ends the set-up, so Scan is not sent after a step that was refused.
        if (result != MRVResult::NO_ERROR) return failCommand(step.name, result, reply);
    }
    return MRVResult::NO_ERROR;
}

// Reads one page, which may arrive in several blocks. Each turn reads a block header and lets
// ReadOutData fetch that block's data, until the page ends, something fails or a cancel is wanted.
std::int32_t Engine::readPage(const _MRVScanParams& params, ScannerUI* delegateUI,
                              bool* needCancel) {
    // Counts across all blocks of the page, because the size check in deliver compares the total
    // with the whole page and not with one block.
    std::uint32_t pageBytes = 0;
    bool firstData = true;
    bool blockEnd = false;
    bool imageEnd = false;
    // The count of empty replies starts again with the page but not with a block, so a run of them
    // may stretch over several blocks.
    emptyReads_ = 0;
    for (;;) {
        MRV_LOG_DEBUGF("+++ (0x%x) ReadBlockHeader +++", m_clientID);
        Reply reply = newReply();
        std::int32_t result = RunCommand_ReadBlockHeader(&reply);
        if (result != MRVResult::NO_ERROR) return failCommand("ReadBlockHeader", result, reply);
        // Must come before the subspan below, which needs at least the 8 header bytes to be there.
        if (reply.size() < kBlockHeaderReplySize) {
            MRV_LOG_ERRORF(
                "*** error in command: ReadBlockHeader: receivedData.length invalid %zu (must "
                "== HEADER_SIZE + BLOCK_HEADER_SIZE)",
                reply.size());
            return failCommand("ReadBlockHeader", MRVResult::SCANNER_INTERNAL_ERROR, reply);
        }
        // The block view points into reply, so reply has to outlive it.
        const comKorvalenNdLoomfieldScannerMRVReadBlockHeaderBody block(
            std::span<const std::uint8_t>(reply).subspan(Header::kSize));
        const std::int32_t composition = block.getImageCompositionType();
        MRV_LOG_DEBUGF("      current block: compositionType = (0x%x)", composition);
        MRV_LOG_DEBUGF("      current block: compressedSize = (%u)",
                       block.getCompressedImageSize());
        MRV_LOG_DEBUGF("      current block: originalImageSize = (%u)",
                       block.getOriginalImageSize());
        if (composition != params.imageComposition) {
            MRV_LOG_DEBUGF(
                "imageCompisition from device is not map with req from driver: 0x%x, 0x%x",
                composition, params.imageComposition);
            // A composition other than the requested one is accepted when both are JPEG or both
            // are not. A mix is refused, since the delegate would get data of another kind than it
            // expects.
            if (MRVIsJpegComposition(composition) !=
                MRVIsJpegComposition(params.imageComposition)) {
                return failCommand("ReadBlockHeader", MRVResult::SCANNER_INTERNAL_ERROR, reply);
            }
        }
        // Passes the composition the device reported, because that one decides whether the data
        // must be decoded.
        result = ReadOutData(params, composition, block.getCompressedImageSize(), delegateUI,
                             &pageBytes, firstData, needCancel, &blockEnd, &imageEnd);
        firstData = false;
        if (result == MRVResult::NO_ERROR && !blockEnd) {
            MRV_LOG_FATAL(
                "ERROR: (bBlockEnd==false) -> wrong because after function ReadOutData must "
                "be TRUE , not false");
        }
        // Without an error, a cancel or the end of the page, only the block is finished, and the
        // loop reads the next block header.
        if (imageEnd || result != MRVResult::NO_ERROR || *needCancel) return result;
    }
}

// Ends the job after the last page: Initialize first, then the release of the reservation. A
// failed Initialize is reported and ReleaseUnit is then not sent from here.
std::int32_t Engine::endJob() {
    {
        MRV_LOG_DEBUGF("+++ (0x%x) Initialize(Normal) (end-job) +++", m_clientID);
        Reply reply = newReply();
        const std::int32_t result = RunCommand_InitializeNormal(&reply);
        if (result != MRVResult::NO_ERROR) {
            MRV_LOG_ERRORF("*** error in command: Initialize(Normal) 2 with result: 0x%x", result);
            LogHexDataError(reply);
            return checkToCancel_andScanMode(result, 0);
        }
    }
    MRV_LOG_DEBUGF("+++ (0x%x) ReleaseUnit +++", m_clientID);
    Reply reply = newReply();
    // The result is not looked at: the pages have already been handed over, so a failed release
    // does not turn the scan into an error.
    RunCommand_ReleaseUnit(&reply);
    return MRVResult::NO_ERROR;
}

// Stops a device that keeps answering without data. The run of empty replies is limited by number
// and by time, whichever is reached first, and one reply with data starts it again. Returns false
// when the read must end.
bool Engine::noteReadReply(std::size_t bytes) {
    if (bytes != 0) {
        emptyReads_ = 0;
        return true;
    }
    const auto at = now();
    // The test sees the old count, so the time is taken at the first empty reply of a run. With a
    // limit of 3, the third one in a row would end the scan.
    if (emptyReads_++ == 0) firstEmptyRead_ = at;
    if (emptyReads_ < kMaxEmptyReads && at - firstEmptyRead_ < kMaxEmptyReadTime) return true;
    MRV_LOG_ERRORF("*** error : %d Read replies in a row without image data -> stop scan",
                   emptyReads_);
    return false;
}

// Shared ending for errors inside a block. The decoder is dropped so that no half-read stream is
// left over, and the code is kept in errorCode_ before it goes through checkToCancel_andScanMode.
std::int32_t Engine::failBlock(std::int32_t code) {
    vell_.reset();
    errorCode_ = code;
    return checkToCancel_andScanMode(code, 0);
}

// Sends the data of one reply on to the delegate. Vell data is decoded first and may become
// several pieces; other compositions go straight to deliver.
std::int32_t Engine::handOver(const _MRVScanParams& params, std::int32_t composition,
                              std::span<const std::uint8_t> data, ScannerUI* delegateUI,
                              std::uint32_t* pageByteCount, bool* first, bool pageFinish,
                              bool* needCancel, bool blockContinues) {
    if (!MRVIsVellComposition(composition))
        return deliver(params, data, delegateUI, pageByteCount, first, pageFinish, needCancel);
    // The decoder is made at the first reply of a block and kept for the following ones, because
    // the encoded stream runs on across replies. ReadOutData resets it when the block is over.
    if (!vell_) {
        vell_ = std::make_unique<VellBlock>();
        const _MRVOutputImageInfor info = Utility::getOutPutImageInfor(&params);
        vell_->wrapper.setExpectedImageDim(
            {info.tran_bitmapPixelWidth, info.tran_bitmapPixelHeight, info.bitmapBitsPerPixel});
    }
    // The rows of every reply go through one buffer, so that its memory is not new each time.
    Reply& decoded = vellRows_;
    decoded.clear();
    // An empty reply is still delivered, since it may be the one that ends the page, and then the
    // delegate must hear of it and the total must be checked.
    if (data.empty())
        return deliver(params, decoded, delegateUI, pageByteCount, first, pageFinish, needCancel);
    vell_->wrapper.appendRawEncodedData(data);
    // Counts encoded bytes, not rows. The total tells below whether the stream header can be
    // complete yet.
    vell_->received += data.size();
    decoded.reserve(kDecodedCapacity);
    // The rows go on in pieces that fit the buffer, each while it is still in the cache.
    for (;;) {
        decoded.clear();
        if (!vell_->wrapper.readOutDecodeData_with_OutBytesNum_with_OutRowsNum(
                &decoded, nullptr, nullptr, kDecodedCapacity)) {
            // A stream header split over Read replies is not a refusal: wait for the rest.
            const bool headerPending = blockContinues && vell_->received < VELL_HEADER_BYTES;
            if (!headerPending) {
                MRV_LOG_ERROR("*** error invalid vell data:");
                LogHexDataError(data);
                return failBlock(MRVResult::SCANNER_INTERNAL_ERROR);
            }
        }
        const bool more = vell_->wrapper.rowsPending();
        // The end of the page is passed on with the last piece only. Marking an earlier one would
        // make deliver compare an incomplete total with the full page size.
        const std::int32_t handed = deliver(params, decoded, delegateUI, pageByteCount, first,
                                            pageFinish && !more, needCancel);
        if (handed != MRVResult::NO_ERROR || *needCancel || !more) return handed;
    }
}

// The one place where image data reaches the delegate. It updates the page total and checks it
// first, so a piece that breaks the size rule is not handed over.
std::int32_t Engine::deliver(const _MRVScanParams& params, std::span<const std::uint8_t> piece,
                             ScannerUI* delegateUI, std::uint32_t* pageByteCount, bool* first,
                             bool pageFinish, bool* needCancel) {
    // Adds in 64 bits so that the sum cannot wrap. The stored counter stops at its maximum:
    // 4294967290 plus 10 is kept as 4294967295, while the checks below use the true 4294967300.
    const std::uint64_t total = static_cast<std::uint64_t>(*pageByteCount) + piece.size();
    *pageByteCount = total > std::numeric_limits<std::uint32_t>::max()
                         ? std::numeric_limits<std::uint32_t>::max()
                         : static_cast<std::uint32_t>(total);
    // The size of JPEG output is not known in advance, so only other output is compared with the
    // page size.
    if (!delegateUI->IsdeviceScanOutputIsJpeg()) {
        const _MRVOutputImageInfor info = Utility::getOutPutImageInfor(&params);
        // Rows times bytes per row, widened before the multiplication. For 100 rows of 50 bytes,
        // 5000 bytes are expected: a total of 5001 fails at any point, and 4999 fails only once
        // the page is finished.
        const std::uint64_t expected =
            static_cast<std::uint64_t>(info.tran_bitmapPixelHeight) * info.tran_bitmapBytesPerRow;
        if (!pageFinish && total > expected) {
            MRV_LOG_ERRORF(
                "*** error totalImageDataFromDevice is bigger than expect size: %llu "
                "(expect: %llu)",
                static_cast<unsigned long long>(total), static_cast<unsigned long long>(expected));
            return failBlock(MRVResult::SCANNER_INTERNAL_ERROR);
        }
        if (pageFinish && total != expected) {
            MRV_LOG_ERRORF("*** error totalImageDataFromDevice is not valid: %llu (expect: %llu)",
                           static_cast<unsigned long long>(total),
                           static_cast<unsigned long long>(expected));
            return failBlock(MRVResult::SCANNER_INTERNAL_ERROR);
        }
    }
    *needCancel = false;
    // The flag is cleared just before the call, so afterwards it holds the delegate's answer for
    // this piece and nothing left from earlier.
    delegateUI->ReadOutputImageData_withSettings_isPageFirstData_isPageFinish_outNeedCancel(
        piece, params, *first, pageFinish, needCancel);
    *first = false;
    return MRVResult::NO_ERROR;
}

// Reads the data of one block until the device reports the end of the block or page. A
// compressedSize of 0 means that the length is not known, and then the device status alone ends
// the block.
std::int32_t Engine::ReadOutData(const _MRVScanParams& params, std::int32_t composition,
                                 std::uint32_t compressedSize, ScannerUI* delegateUI,
                                 std::uint32_t* pageByteCount, bool isPageFirstData,
                                 bool* needCancel, bool* blockEnd, bool* imageEnd) {
    // The delegate is optional in the steps before this one, but not here: without it there is
    // nowhere to put the data, and the job ends with an error.
    if (!imageEnd || !blockEnd || !needCancel || !pageByteCount || !delegateUI) {
        MRV_LOG_ERROR("*** error in ReadOutData: param invalid");
        return failBlock(MRVResult::SCANNER_INTERNAL_ERROR);
    }
    *blockEnd = false;
    *imageEnd = false;
    std::uint32_t remaining = compressedSize;
    bool first = isPageFirstData;
    // Each block is a stream of its own, so a decoder left from an earlier block must not receive
    // its data.
    vell_.reset();

    for (;;) {
        std::uint32_t requestSize = delegateUI->GetScanReadBandSize();
        // Does not ask for more than the block still holds. With 2500 bytes and a band of 1000,
        // the requests are 1000, 1000 and 500.
        if (compressedSize != 0 && remaining < requestSize) requestSize = remaining;
        MRV_LOG_DEBUGF("requestReadSize: %u", requestSize);

        Reply reply = newReply();
        const std::int32_t result = RunCommand_Read_outData(requestSize, &reply);
        if (result != MRVResult::NO_ERROR) {
            MRV_LOG_ERRORF("*** error in command: Read with result: 0x%x", result);
            LogHexDataError(reply);
            return failBlock(result);
        }
        const auto header = GetHeaderInformationFromOutputData(reply);
        if (!header) {
            MRV_LOG_ERROR("*** error in RunCommand_Read: receivedData does not has valid HEADER");
            return failBlock(MRVResult::SCANNER_INTERNAL_ERROR);
        }
        const std::uint8_t status = header->deviceStatusCode();
        // A view into reply, valid for this turn of the loop only. It is taken after the header
        // check.
        const std::span<const std::uint8_t> data =
            std::span<const std::uint8_t>(reply).subspan(Header::kSize);
        if (!noteReadReply(data.size())) return failBlock(MRVResult::SCANNER_INTERNAL_ERROR);

        if (status == kMRVDeviceStatusBlockContinues || status == kMRVDeviceStatusBlockEnd) {
            if (compressedSize != 0) {
                // Must be tested before the subtraction: remaining is unsigned and would wrap to a
                // huge value.
                if (data.size() > remaining) {
                    MRV_LOG_ERROR(
                        "*** error : remain block image data size expected < data read from "
                        "device (dataBody.length) -> invalid result");
                    MRV_LOG_ERRORF("           remain block image data size expected : %u",
                                   remaining);
                    MRV_LOG_ERRORF("           data read from device (dataBody.length) : %zu",
                                   data.size());
                    return failBlock(MRVResult::SCANNER_INTERNAL_ERROR);
                }
                remaining -= static_cast<std::uint32_t>(data.size());
                if (remaining == 0) {
                    *blockEnd = true;
                    // When the last announced byte has arrived, the device has to report the end
                    // as well. If it says that more follows, length and status contradict each
                    // other, and the data is not handed over.
                    if (status == kMRVDeviceStatusBlockContinues) {
                        MRV_LOG_ERROR(
                            "*** error : in case compressedImageSizeRemain is ZERO but "
                            "deviceStatusCode is not BLOCK_END");
                        MRV_LOG_ERROR("           consider this is error -> stop scan");
                        MRV_LOG_ERRORF("           header.deviceStatusCode = %d", status);
                        return failBlock(MRVResult::SCANNER_INTERNAL_ERROR);
                    }
                }
            }
            const std::int32_t handed =
                handOver(params, composition, data, delegateUI, pageByteCount, &first, false,
                         needCancel, status == kMRVDeviceStatusBlockContinues);
            if (handed != MRVResult::NO_ERROR) return handed;
            // A cancel by the delegate is returned as NO_ERROR with the flag left set. runScanJob
            // sees the flag and cancels the job.
            if (*needCancel) {
                MRV_LOG_DEBUG("Cancel job ");
                vell_.reset();
                return MRVResult::NO_ERROR;
            }
            // The block is over but the page is not, so imageEnd stays false and readPage goes on
            // with the next block header.
            if (status == kMRVDeviceStatusBlockEnd) {
                *blockEnd = true;
                *imageEnd = false;
                vell_.reset();
                return MRVResult::NO_ERROR;
            }
        } else if (status == kMRVDeviceStatusPageEnd) {
            // The last data of the page: pageFinish is true, so deliver demands the exact size,
            // and no more of the block is to come, so an incomplete stream header is an error.
            const std::int32_t handed = handOver(params, composition, data, delegateUI,
                                                 pageByteCount, &first, true, needCancel, false);
            if (handed != MRVResult::NO_ERROR) return handed;
            vell_.reset();
            *blockEnd = true;
            *imageEnd = true;
            return MRVResult::NO_ERROR;
        } else {
            // Any other status leaves the state of the device unclear. Setting the cancel flag
            // along with the error makes runScanJob call CancelScanJob itself, and this branch
            // therefore returns the plain code without going through failBlock.
            MRV_LOG_FATALF(
                "Can not read data from device; header.deviceStatusCode is invalid == 0x%x",
                status);
            *needCancel = true;
            errorCode_ = MRVResult::SCANNER_INTERNAL_ERROR;
            vell_.reset();
            return MRVResult::SCANNER_INTERNAL_ERROR;
        }
    }
}
