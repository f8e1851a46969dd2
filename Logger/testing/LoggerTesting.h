// Test-only: returns the logger to its state before the settings were read, so that one test
// process can load several settings files. Never called by production code.
#pragma once

void resetLoggerForTesting();
