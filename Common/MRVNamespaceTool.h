// One run of the namespace helper tool (Gantrel) and the method namespace in its output: the
// text strictly between the first "<Namespace>" and the first "</Namespace>". Shared by both
// network transports; each keeps the answer by its own rule.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// The tool prints one short line; anything far longer is not its answer.
inline constexpr std::size_t kMRVNamespaceToolMaxOutput = 64 * 1024;

// Runs the tool at `candidate` (its bundle folder, whose executable is started, or the program
// itself) for at most `timeout`. A program that group or others may write is refused. None when
// the tool gives no namespace; every refusal or failure is told to `log` in one line.
std::optional<std::string> askNamespaceTool(const std::string& candidate,
                                            std::chrono::milliseconds timeout,
                                            const std::function<void(const std::string&)>& log);
