// The two fixed values of the backup side, settings of the library: the backup key that every
// backup file is encrypted under, and the pad value of MakeBFKey, whose last 7 bytes are that
// key. Existing backup files and the interface library use the built-in values, so a setting
// that differs makes files the others cannot read.
//   MFP_BACKUP_KEY        hexadecimal, 4 to 16 bytes (built in: 6f0b93c2d7e415)
//   MFP_BACK_UP_PASS_KEY  hexadecimal, 16 to 23 bytes (built in: 23 bytes)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mfp {

// A key held in a fixed array and wiped when it goes.
struct BackupKeyBytes {
    std::array<std::uint8_t, 23> bytes{};
    std::size_t length = 0;
    BackupKeyBytes() = default;
    BackupKeyBytes(const BackupKeyBytes&) = delete;
    BackupKeyBytes& operator=(const BackupKeyBytes&) = delete;
    ~BackupKeyBytes();
};

// False (logged, the bytes empty) when the setting is not a valid key.
bool backupKey(BackupKeyBytes& key);
bool backUpPassKey(BackupKeyBytes& key);

}  // namespace mfp
