// Prints the SOAP method namespace, between tags, as the one line of its output. The transports
// read it from here so that the namespace is defined in one place.
#include <cstdio>

int main() {
    std::printf("%s%s%s\n", "<Namespace>", GANTREL_NAMESPACE, "</Namespace>");
    return 0;
}
