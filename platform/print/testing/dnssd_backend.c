/* The test scheduler's "dnssd" backend: a stub that accepts queues with Bonjour device URIs
 * and consumes their jobs. Without arguments it lists no devices. */
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc == 1) return 0;
    if (argc < 6 || argc > 7) return 1;
    FILE* in = argc == 7 ? fopen(argv[6], "rb") : stdin;
    if (in == NULL) return 1;
    char buffer[8192];
    while (fread(buffer, 1, sizeof buffer, in) > 0) {
    }
    if (in != stdin) fclose(in);
    return 0;
}
