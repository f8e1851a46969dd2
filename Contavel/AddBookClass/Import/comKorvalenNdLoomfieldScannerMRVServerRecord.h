// The values collected from one directory entry before they become candidate records.
#pragma once

#include <string>
#include <vector>

class comKorvalenNdLoomfieldScannerMRVServerRecord {
public:
    std::vector<std::string>& itemNameArray() { return itemNameArray_; }
    const std::string& company() const { return company_; }
    void setCompany(std::string company) { company_ = std::move(company); }
    const std::string& note() const { return note_; }
    void setNote(std::string note) { note_ = std::move(note); }
    // Fax numbers (fax and PC-fax imports) or e-mail addresses (e-mail imports).
    std::vector<std::string>& itemArray() { return itemArray_; }

private:
    std::vector<std::string> itemNameArray_;
    std::string company_;
    std::string note_;
    std::vector<std::string> itemArray_;
};
