/* The test scheduler's "socket" backend: sends the job (the file argument, or standard input)
 * to the host and port of the device URI socket://HOST:PORT. Without arguments it lists no
 * devices. Backend arguments: job-id user title copies options [file]; the URI is in
 * DEVICE_URI. */
#include <netdb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

/* The exit statuses cupsd reads: zero means the job was delivered, one that it failed. */
enum { kBackendOk = 0, kBackendFailed = 1 };

static int connectTo(const char* uri) {
    const char* prefix = "socket://";
    if (uri == NULL || strncmp(uri, prefix, strlen(prefix)) != 0) return -1;
    char host[256];
    const char* rest = uri + strlen(prefix);
    const char* colon = strrchr(rest, ':');
    const size_t hostLength = colon != NULL ? (size_t)(colon - rest) : strcspn(rest, "/");
    /* Equality is refused too, leaving room for the terminating zero: at most 255 characters of
       host, and likewise 15 of port below. */
    if (hostLength == 0 || hostLength >= sizeof host) return -1;
    memcpy(host, rest, hostLength);
    host[hostLength] = '\0';
    char port[16] = "9100";
    if (colon != NULL) {
        const size_t portLength = strcspn(colon + 1, "/?");
        if (portLength == 0 || portLength >= sizeof port) return -1;
        memcpy(port, colon + 1, portLength);
        port[portLength] = '\0';
    }
    struct addrinfo hints = {0}, *found = NULL;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(host, port, &hints, &found) != 0) return -1;
    int fd = -1;
    /* Tries the addresses in turn; resetting fd to -1 after a failed connect keeps the loop going. */
    for (struct addrinfo* a = found; a != NULL && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

int main(int argc, char** argv) {
    if (argc == 1) return kBackendOk;
    if (argc < 6 || argc > 7) return kBackendFailed;
    /* Opened before connecting, so an unreadable file causes no connection. */
    FILE* in = argc == 7 ? fopen(argv[6], "rb") : stdin;
    if (in == NULL) return kBackendFailed;
    const int fd = connectTo(getenv("DEVICE_URI"));
    if (fd < 0) {
        fputs("ERROR: socket backend cannot connect\n", stderr);
        return kBackendFailed;
    }
    char buffer[8192];
    size_t got;
    int status = kBackendOk;
    while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) {
        /* A write may take only part of the buffer: of 8192 bytes with 5000 accepted, the next
           round sends the remaining 3192. */
        for (size_t sent = 0; sent < got;) {
            const ssize_t n = write(fd, buffer + sent, got - sent);
            if (n <= 0) {
                status = kBackendFailed;
                break;
            }
            sent += (size_t)n;
        }
        if (status != kBackendOk) break;
    }
    close(fd);
    if (in != stdin) fclose(in);
    return status;
}
