/* Preloaded into a benchmark process (LD_PRELOAD) to give it the receive
 * buffer an ordinary user gets on a stock system. There, net.core.rmem_max
 * is 212992 and, without CAP_NET_ADMIN, SO_RCVBUFFORCE is refused and
 * SO_RCVBUF is capped at that value. The kernel makes rmem_max read-only in
 * every network namespace but the first, so a sandbox cannot set it for
 * itself; capping the request in the process does what the system cap
 * would, without touching the machine's own setting. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <sys/socket.h>

static const int kStockRmemMax = 212992;

int setsockopt(int fd, int level, int name, const void* value, socklen_t length) {
    static int (*real)(int, int, int, const void*, socklen_t);
    static int told;
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "setsockopt");
    if (level == SOL_SOCKET && name == SO_RCVBUF && length >= sizeof(int) &&
        *(const int*)value > kStockRmemMax) {
        if (!told) {
            told = 1;
            fprintf(stderr, "stock_rcvbuf: SO_RCVBUF of %d capped at %d\n", *(const int*)value,
                    kStockRmemMax);
        }
        return real(fd, level, name, &kStockRmemMax, sizeof kStockRmemMax);
    }
    return real(fd, level, name, value, length);
}
