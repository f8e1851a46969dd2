// abook read, update, status and certify: the device operations through the address-book
// facade, with a scripted user answering the passcode prompts and alerts from --answers FILE.
#pragma once

#include <string>
#include <vector>

int runFacadeRead(const std::vector<std::string>& args);
int runFacadeUpdate(const std::vector<std::string>& args);
int runFacadeStatus(const std::vector<std::string>& args);
int runFacadeCertify(const std::vector<std::string>& args);
