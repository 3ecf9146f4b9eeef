#pragma once

// The UI string tables ("strings_theme.xml", "strings_game.xml" and their "_en" twins): a
// root `dict` holding key / value sibling pairs.

#include <map>
#include <string>

using StringTable = std::map<std::string, std::string>;

// Pairs from the first `key` child of `dict` on, each key element followed by its value
// element; a later equal key replaces an earlier one. A missing file or one that does not
// parse gives an empty table.
StringTable parseStringTable(const std::string& xml);
StringTable readStringTable(const std::string& file);
