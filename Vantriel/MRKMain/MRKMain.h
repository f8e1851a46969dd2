// The module's start-up routine: options, callback table, device table, the host's loop and
// the teardown after it.
#pragma once

int MRKMain(int argc, char** argv);
