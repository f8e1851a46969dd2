/* The test scheduler's filter: writes the job's options as it receives them, one
 * "name<TAB>value" line each, to "$CUPS_SERVERROOT/out/job-<id>.options" (through a temporary
 * file, so a reader never sees half of it), and passes the document on to the backend
 * unchanged. Filter arguments: job-id user title copies options [file]. */
#include <cups/cups.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc < 6 || argc > 7) {
        fputs("ERROR: optdump job-id user title copies options [file]\n", stderr);
        return 1;
    }
    const char* folder = getenv("CUPS_SERVERROOT");
    const long job = strtol(argv[1], NULL, 10);
    if (folder == NULL || job <= 0) {
        fputs("ERROR: optdump needs CUPS_SERVERROOT and a job id\n", stderr);
        return 1;
    }
    char path[4096], temporary[4096];
    snprintf(path, sizeof path, "%s/out/job-%ld.options", folder, job);
    snprintf(temporary, sizeof temporary, "%s/out/.job-%ld.options", folder, job);

    cups_option_t* options = NULL;
    const int count = cupsParseOptions(argv[5], 0, &options);
    FILE* out = fopen(temporary, "wb");
    if (out == NULL) {
        fprintf(stderr, "ERROR: optdump cannot write %s\n", temporary);
        cupsFreeOptions(count, options);
        return 1;
    }
    for (int i = 0; i < count; ++i) fprintf(out, "%s\t%s\n", options[i].name, options[i].value);
    cupsFreeOptions(count, options);
    if (fclose(out) != 0 || rename(temporary, path) != 0) return 1;

    FILE* document = argc == 7 ? fopen(argv[6], "rb") : stdin;
    if (document == NULL) return 1;
    char buffer[8192];
    size_t got;
    int status = 0;
    while ((got = fread(buffer, 1, sizeof buffer, document)) > 0) {
        if (fwrite(buffer, 1, got, stdout) != got) status = 1;
    }
    if (document != stdin) fclose(document);
    return fflush(stdout) == 0 ? status : 1;
}
