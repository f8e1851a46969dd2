/*
 * Maps each kind of command to the service call that carries it out, and runs trees of commands on
 * one service. Initiate answers the command itself while its transfer is pending and null once it
 * is done; the sequencer then waits, descends into a sub-command or climbs to the parent. Between
 * Initiate and the service's Completion, current_ holds the command in progress. Exceptions from a
 * command's Initiate or Completion end in the sequencer and are not passed to its caller.
 */
#include "Listernak/DeviceAccess/USBCommand.h"

#include "Listernak/DeviceAccess/USBPipe.h"
#include "Listernak/DeviceAccess/USBServiceX.h"

ReadWritePipeCommand::ReadWritePipeCommand(USBPipe& pipe, void* buffer, std::uint32_t size,
                                           bool isWrite, std::uint32_t noDataTimeout,
                                           std::uint32_t completionTimeout)
    : USBCommand(&pipe),
      pipe_(pipe),
      buffer_(buffer),
      size_(size),
      isWrite_(isWrite),
      noTimeout_(false),
      noDataTimeout_(noDataTimeout),
      completionTimeout_(completionTimeout) {}

ReadWritePipeCommand::ReadWritePipeCommand(USBPipe& pipe, void* buffer, std::uint32_t size,
                                           bool isWrite)
    : USBCommand(&pipe),
      pipe_(pipe),
      buffer_(buffer),
      size_(size),
      isWrite_(isWrite),
      noTimeout_(true),
      noDataTimeout_(0),
      completionTimeout_(0) {}

USBCommand* ReadPipeCommand::Initiate(USBService& service) {
    // Only the constructor without time-outs sets noTimeout_, which picks the run-loop read; the
    // zeros it stores as time-outs are then not passed on.
    const bool pending =
        noTimeout_ ? service.Read(pipe_, buffer_, size_)
                   : service.Read(pipe_, buffer_, size_, noDataTimeout_, completionTimeout_);
    return pending ? this : nullptr;
}

USBCommand* WritePipeCommand::Initiate(USBService& service) {
    const bool pending = service.Write(pipe_, buffer_, size_, noDataTimeout_, completionTimeout_);
    return pending ? this : nullptr;
}

ControlRequestCommand::ControlRequestCommand(USBPipe& pipe, const USBRequestSetup& setup)
    : USBCommand(&pipe), pipe_(pipe), setup_(setup) {}

USBCommand* ControlRequestCommand::Initiate(USBService& service) {
    return service.ControlRequest(pipe_, setup_) ? this : nullptr;
}

DeviceRequestCommand::DeviceRequestCommand(USBPipe& pipe, std::uint8_t requestType,
                                           std::uint16_t request, std::uint16_t value, void* data,
                                           std::uint32_t length, std::uint32_t noDataTimeout,
                                           std::uint32_t completionTimeout)
    : USBCommand(&pipe),
      pipe_(pipe),
      requestType_(requestType),
      request_(request),
      value_(value),
      data_(data),
      length_(length),
      noDataTimeout_(noDataTimeout),
      completionTimeout_(completionTimeout) {}

USBCommand* DeviceRequestCommand::Initiate(USBService& service) {
    // With a service that is not a USBServiceX the cast throws std::bad_cast, which Run treats
    // like a failed transfer.
    auto& serviceX = dynamic_cast<USBServiceX&>(service);
    const bool pending = serviceX.DeviceRequest(requestType_, static_cast<std::uint8_t>(request_),
                                                value_, pipe_.GetWIndex(), data_, length_,
                                                noDataTimeout_, completionTimeout_);
    return pending ? this : nullptr;
}

// ---------------------------------------------------------------------------------------------

bool USBCommandSequencer::Initiate(USBCommand* command) {
    // A client set on the service marks it busy until the tree has ended, so a second tree is
    // refused and current_ is not overwritten.
    if (service_.IsBusy()) return false;
    service_.SetClient(this);
    Run(command);
    return true;
}

void USBCommandSequencer::Completion(USBService&) { Run(CompletionStep()); }

void USBCommandSequencer::Run(USBCommand* command) {
    while (command != nullptr) {
        // Set before Initiate, so that CompletionStep finds the command when Initiate throws.
        current_ = command;
        USBCommand* next = nullptr;
        try {
            next = command->Initiate(service_);
        } catch (...) {
            // A throw counts as an ended operation: the command's own Completion may still answer
            // a command to go on with, and null finishes it.
            command = CompletionStep();
            continue;
        }
        if (next == command) return;  // pending: the service's Completion goes on
        if (next != nullptr) {
            next->SetParent(command);
            command = next;
            continue;
        }
        // Null means done without waiting, so the command's own Completion is skipped and its
        // parent's comes next.
        command = FinishingStep(command);
    }
}

USBCommand* USBCommandSequencer::CompletionStep() {
    USBCommand* command = current_;
    current_ = nullptr;
    if (command == nullptr) {
        service_.SetClient(nullptr);
        return nullptr;
    }
    USBCommand* next = nullptr;
    try {
        next = command->Completion(service_);
    } catch (...) {
        next = nullptr;
    }
    if (next == nullptr) return FinishingStep(command);
    // A command that answers itself keeps its parent; made its own parent, it would lose the way
    // up the tree.
    if (next != command) next->SetParent(command);
    return next;
}

USBCommand* USBCommandSequencer::FinishingStep(USBCommand* finished) {
    current_ = nullptr;
    for (;;) {
        // Read first, because CommandComplete below may destroy the finished command. It also has
        // to come before the parent's Completion: the parent may ask the same pipe for a new
        // command, which a later CommandComplete would destroy.
        USBCommand* parent = finished->Parent();
        finished->SetParent(nullptr);
        if (parent == nullptr || parent == finished) break;
        // For a pipe's command this destroys it.
        if (USBCommandProvider* provider = finished->Provider()) provider->CommandComplete();
        USBCommand* next = nullptr;
        try {
            next = parent->Completion(service_);
        } catch (...) {
            next = nullptr;
        }
        if (next != nullptr) {
            if (next != parent) next->SetParent(parent);
            return next;
        }
        finished = parent;
    }
    // The service is freed before the root's provider is told, so it is already idle if the
    // provider starts the next tree from there.
    service_.SetClient(nullptr);
    if (USBCommandProvider* provider = finished->Provider()) provider->CommandComplete();
    return nullptr;
}
