/*
 * Exercises the USB layer at three depths: pipes with fixed properties, the command sequencer over
 * a scripted service, and the real service over a fake device plugged into a bench. In the
 * sequencer test a parent command asks its pipe for a read, the sequencer runs that read on the
 * service, and the result comes back to the parent's Completion. The fixture configures an access
 * object first and then builds the service on the device and interface that object holds. Scripted
 * replies and stalls are queued on the bulk-in script before the transfer that is to meet them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "Listernak/DeviceAccess/USBAccess.h"
#include "Listernak/DeviceAccess/USBPipe.h"
#include "Listernak/DeviceAccess/USBServiceX.h"
#include "Listernak/DeviceAccess/testing/UsbBench.h"

namespace {

using Scanner::USBAccess;
using Scanner::USBAccessX;

constexpr std::uint32_t kLocation = 0x01200000;

// A pipe of fixed properties whose commands are never carried out.
class PlainPipe : public USBPipe {
public:
    // The base constructor has no parameter for the endpoint number, so the field is set here;
    // GetWIndex builds the address from it.
    PlainPipe(std::uint8_t direction, std::uint8_t number) : USBPipe(direction, kBulk, 64) {
        endpointNumber_ = number;
    }
    bool IsStalled() override { return false; }
    void Reset() override {}
    USBCommand* GetStatus(void*, std::uint32_t, std::uint32_t) override { return nullptr; }
    USBCommand* ClearFeatureEndPointHalt(std::uint32_t, std::uint32_t) override { return nullptr; }
    USBCommand* Delay() override { return nullptr; }
};

// An in pipe adds 0x80 to its number, so endpoint 2 gives 0x82 and the out pipe with the same
// number stays 0x02. A pipe that is neither in nor out gives IO nothing to choose between Read and
// Write, and it must throw.
TEST(USBPipeTest, EndpointAddressAndIOOfAPipeWithoutDirection) {
    EXPECT_EQ(PlainPipe(USBPipe::kIn, 2).GetWIndex(), 0x82);
    EXPECT_EQ(PlainPipe(USBPipe::kOut, 2).GetWIndex(), 0x02);
    PlainPipe none(USBPipe::kNone, 1);
    std::uint8_t buffer[4];
    try {
        none.IO(buffer, 4, 0, 0);
        FAIL() << "no exception";
    } catch (const MacUtilities::OSException& e) {
        EXPECT_STREQ(e.what(), "USBPipe::IO");
        EXPECT_EQ(e.GetErrorCode(), -1);
    }
}

// A service whose transfers finish at once with a scripted result, or stay pending.
class ScriptedService : public USBService {
public:
    std::int32_t GetResult() override { return result; }
    std::uint32_t GetActCount() override { return 0; }
    bool ControlRequest(USBPipe&, const USBRequestSetup&) override { return false; }
    bool Read(USBPipe&, void*, std::uint32_t) override { return Transfer(); }
    bool Read(USBPipe&, void*, std::uint32_t, std::uint32_t, std::uint32_t) override {
        return Transfer();
    }
    bool Write(USBPipe&, const void*, std::uint32_t, std::uint32_t, std::uint32_t) override {
        return Transfer();
    }
    // The result is stored before Completion runs, because the waiting command reads it through
    // GetResult during that call.
    void Finish(std::int32_t r) {
        result = r;
        Completion();
    }

    std::int32_t result = 0;
    std::int32_t failWith = 0;  // thrown by the next transfer, after recording it
    bool pending = false;

private:
    // A failure is recorded before it is thrown, as USBServiceX does, so the code can still be
    // read afterwards. Returning true means the transfer is still running and Finish must be
    // called later; false means it is over.
    bool Transfer() {
        if (failWith != 0) {
            result = failWith;
            throw MacUtilities::OSException("ReadPipeTO", failWith);
        }
        return pending;
    }
};

// Reads once through its pipe and records what its Completion saw.
class ParentCommand : public USBCommand {
public:
    explicit ParentCommand(USBPipe& pipe) : USBCommand(nullptr), pipe_(pipe) {}
    // Returns the command the pipe made for the read, not this one, so the sequencer has a
    // sub-command to run before this command's Completion. The pipe keeps ownership of it.
    USBCommand* Initiate(USBService&) override { return pipe_.Read(buffer_, 4, 10, 10); }
    USBCommand* Completion(USBService& service) override {
        seen.push_back(service.GetResult());
        return nullptr;
    }
    std::vector<std::int32_t> seen;

private:
    USBPipe& pipe_;
    std::uint8_t buffer_[4] = {};
};

// The throw inside the sub-command must not leave the sequencer: Initiate still returns true and
// the parent sees the code once. With a pending transfer the service stays busy, so a second tree
// is refused without its Completion ever being called.
TEST(USBCommandSequencerTest, SubCommandFailureReachesTheParentAndBusyServiceRefuses) {
    ScriptedService service;
    USBCommandSequencer sequencer(service);
    PlainPipe pipe(USBPipe::kIn, 2);

    ParentCommand failing(pipe);
    service.failWith = static_cast<std::int32_t>(0xE000404F);
    EXPECT_TRUE(sequencer.Initiate(&failing));
    EXPECT_EQ(failing.seen, std::vector<std::int32_t>{static_cast<std::int32_t>(0xE000404F)});
    EXPECT_FALSE(service.IsBusy());

    service.failWith = 0;
    service.pending = true;
    ParentCommand waiting(pipe);
    EXPECT_TRUE(sequencer.Initiate(&waiting));
    EXPECT_TRUE(service.IsBusy());
    ParentCommand refused(pipe);
    EXPECT_FALSE(sequencer.Initiate(&refused));
    service.Finish(0);  // the pending read ends; the tree goes on to its parent
    EXPECT_EQ(waiting.seen, std::vector<std::int32_t>{0});
    EXPECT_TRUE(refused.seen.empty());
    EXPECT_FALSE(service.IsBusy());
}

class USBServiceXTest : public testing::Test {
protected:
    // The service takes what DeviceX and InterfaceX return, so configuration has to come first.
    // The assertion ends the setup before a service is built on an access that was not configured.
    void SetUp() override {
        device = bench.Plug(kLocation, 0x0A5F, 0x0042, 0x0100, script);
        access = std::make_unique<USBAccessX>(nullptr, nullptr);
        USBAccessX::ConfiguratorWithLocationID configurator(*access, kLocation);
        configurator.DoConfiguration();
        ASSERT_EQ(access->GetStatus(), USBAccess::kConfigured);
        service = std::make_unique<USBServiceX>(access->DeviceX(), access->InterfaceX());
    }

    lstktest::UsbBench bench;
    std::shared_ptr<lstktest::ScriptedBulkIn> script = std::make_shared<lstktest::ScriptedBulkIn>();
    std::shared_ptr<platform::usb::testing::FakeDevice> device;
    // Declared before the service, so it is destroyed after it and the service's device and
    // interface pointers do not outlive their source.
    std::unique_ptr<USBAccessX> access;
    std::unique_ptr<USBServiceX> service;
};

// The read offers 512 bytes and gets 13, so the count must drop to 13 and index 12 is the last
// byte filled. The write's count is the 20 bytes asked for.
TEST_F(USBServiceXTest, ActualCountsOfTimedReadsAndWrites) {
    script->QueueReply(std::vector<std::uint8_t>(13, 0x5A));
    std::uint8_t buffer[512] = {};
    EXPECT_FALSE(service->Read(*access->BulkInPipe(), buffer, 512, 1000, 1000));
    EXPECT_EQ(service->GetResult(), 0);
    EXPECT_EQ(service->GetActCount(), 13u);
    EXPECT_EQ(buffer[12], 0x5A);
    EXPECT_FALSE(service->Write(*access->BulkOutPipe(), buffer, 20, 1000, 1000));
    EXPECT_EQ(service->GetActCount(), 20u);
}

TEST_F(USBServiceXTest, StalledPipeIsReportedAndOtherStatusFailuresPropagate) {
    auto* in = static_cast<USBPipeX*>(access->BulkInPipe());
    EXPECT_FALSE(in->IsStalled());
    // One queued stall is enough: the endpoint stays halted after the failed read until the halt
    // is cleared.
    script->Queue({{}, platform::usb::kIOUSBPipeStalled});
    std::uint8_t buffer[64];
    EXPECT_THROW(service->Read(*in, buffer, 64, 1000, 1000), MacUtilities::OSException);
    EXPECT_EQ(service->GetResult(), static_cast<std::int32_t>(platform::usb::kIOUSBPipeStalled));
    EXPECT_TRUE(in->IsStalled());
    in->ClearFeatureEndPointHaltImmed(1000, 1000);
    EXPECT_FALSE(in->IsStalled());
    // With the device gone the status request fails with something other than the stall code,
    // which IsStalled must throw instead of answering false.
    bench.Host().unplug(device);
    EXPECT_THROW(in->IsStalled(), MacUtilities::OSException);
}

TEST_F(USBServiceXTest, FirstRunLoopReadMayEndWithItsAbortedShortRead) {
    // The flag is shared by the process and cleared by the first run-loop read, so it is set here
    // to make the test independent of the tests run before it.
    USBServiceX::SetFirstRunLoopReadForTesting(true);
    std::uint8_t event[8] = {};
    // No packet has been sent, so the completion that ends the read is the one of the short read
    // aborted at its start, and its code is thrown.
    EXPECT_THROW(service->Read(*access->InterruptPipe(), event, 8), MacUtilities::OSException);
    EXPECT_EQ(service->GetResult(), static_cast<std::int32_t>(platform::usb::kIOReturnAborted));
    EXPECT_FALSE(device->interruptReadPending());  // no read is left behind

    const std::uint8_t message[8] = {0x00, 0xC0, 0x00, 0x00, 0x01, 0x00, 0x00, 0x07};
    device->sendInterrupt(message);
    // The flag is used up by now, so this read queues no aborted read ahead of itself and receives
    // the message.
    EXPECT_FALSE(service->Read(*access->InterruptPipe(), event, 8));
    EXPECT_EQ(service->GetActCount(), 8u);
    EXPECT_EQ(std::memcmp(event, message, 8), 0);
}

}  // namespace
