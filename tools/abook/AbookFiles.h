// abook's address-book file commands, through the facade:
//   pxd-read FILE                          csv-import --kind K FILE
//   vcard-import --to K FILE               restore FILE
// print the listing of what they read;
//   pxd-write FILE SOURCE                  csv-export --kind K FILE SOURCE
//   backup FILE SOURCE
// write the records of SOURCE: --from LISTING, or the device options of abook dump.
#pragma once

#include <string>
#include <vector>

int runPxdRead(const std::vector<std::string>& args);
int runPxdWrite(const std::vector<std::string>& args);
int runCsvImport(const std::vector<std::string>& args);
int runCsvExport(const std::vector<std::string>& args);
int runVCardImport(const std::vector<std::string>& args);
int runBackup(const std::vector<std::string>& args);
int runRestore(const std::vector<std::string>& args);
