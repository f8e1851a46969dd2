#pragma once

#include <map>
#include <string>

namespace kvd_bench {

// A coded page of unannounced size through the KVD storage into a file storage on tmpfs,
// beside one write of the same bytes to the same kind of storage.
void register_storage_benchmarks();
// The storage's time over the single write's, from the runs' MB/s by name.
void print_storage_summary(const std::map<std::string, double>& rates);

}  // namespace kvd_bench
