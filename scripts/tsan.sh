#!/usr/bin/env bash
# Builds the test binaries whose tests run threads against each other under ThreadSanitizer
# (build-tsan/) and runs those tests.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ccache-env.sh

targets=(platform_notification_test platform_runloop_test platform_usb_test Logger_test
         ConnectionUSB_test ConnectionNET_test kel_framework_test fwk_imageprocess_test
         platform_dispatch_test jbf2_support_test jbf2_generic_test platform_ui_window_test
         lstk_usb_worker_test lstk_usb_notifications_test fmtlib_crypto_test kel_pdf_test
         Vantriel_image_file_test Vantriel_scanner_test Vantriel_scantopc_test)
tests='NotificationCenterTest|DarwinNotifyCenterTest|RunLoopTest|UsbNotificationPort|LoggerTest\.Threads|SoapConnectSetupTest|ScanButtonTest|LockingStorage|^Mutex\.|^Synchronizer\.|DispatchTest|IdentityTest|JobCancelTest|JobQueueTest|JobErrorTest\.FailedRun|FailingRunTest|Jbf2Memory\.DecodersOnSeveralThreads|Jbf2Generic\.TwoDecodersOnTwoThreads|OneLoop|USBWorkerTest|DeviceNotificatorTest|CancelFromAnotherThreadWakesAWaitingRequest|LinearizedSignature\.AbortFromAnotherThread|LinearizedStorageWaitsForTheFirst|FailedLinearizedCreationBlocksNobody|ImageFileProviderTest|ScanButtonWatchTest|ScanRequestTest\.ColourRawScan|PageProcessTest\.JpegPages|ScanToPCJobTest\.(SinglePage|MultiPagePdf|AFilePlanted|CancelDuringAPage)'

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMFP_BUILD_TESTS=ON \
    -DMFP_SANITIZER=thread
cmake --build build-tsan -j "$(nproc)" --target "${targets[@]}"
ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" -R "$tests" "$@"
