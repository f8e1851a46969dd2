// Where the PC-fax files of the editor and of the sibling models live, below the folder that
// stands for the user's Library.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Below the model root, in the order they are searched and linked.
inline constexpr std::array<std::string_view, 5> kMRVSiblingModelFolders = {
    "Orbanel LT8846", "Tessaline RK620 tq", "Tessaline RK730 tq", "Tessaline P481 tq",
    "Tessaline P592 tq"};

// Below the user's Library: the folders of the maker's former name, only ever read.
inline constexpr std::array<std::string_view, 6> kMRVFormerMakerFolders = {
    "Application Support/Dalo Morvi/Utilities/Contavel ZU",
    "Application Support/Dalo Morvi/Orbanel LT8846",
    "Application Support/Dalo Morvi/Tessaline RK620 tq",
    "Application Support/Dalo Morvi/Tessaline RK730 tq",
    "Application Support/Dalo Morvi/Tessaline P481 tq",
    "Application Support/Dalo Morvi/Tessaline P592 tq"};

// The folder without its last `count` components; empty when it has fewer.
std::string mrvDeletingLastPathComponents(std::string_view path, int count);

// The login name of the process's real user, from its user-database entry; none without one.
std::optional<std::string> mrvLoginNameOfRealUser();
// Replaces that lookup (an empty function restores it). For tests.
void mrvSetLoginNameLookupForTesting(std::function<std::optional<std::string>()> lookup);
