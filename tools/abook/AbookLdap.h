// abook ldap-search --to KIND [--keyword K]: the editor's LDAP search with the stored settings
// (user defaults and keychain); prints one candidate a line, tab-separated: name and fax number
// (KIND 0), name and e-mail address (1), or name, fax number, company and memo (2). Alerts go
// to standard error; the exit code is 1 when one was shown.
#pragma once

#include <string>
#include <vector>

int runLdapSearch(const std::vector<std::string>& args);
