// A name lookup that takes its time, for the close benchmark
// (close_lookup.sh): preloaded into the launcher (LD_PRELOAD), this
// getaddrinfo answers one host name, SLOW_LOOKUP_NAME, only after
// SLOW_LOOKUP_SECONDS (40 unless set), and then with "no such name", as a
// resolver behind a broken VPN or a captive portal would. When such a lookup
// begins it writes its start time (microseconds since the epoch) to the file
// SLOW_LOOKUP_MARKER, so the script knows the launcher now waits in it.
// Every other name goes to the C library's own getaddrinfo.
//
// libcurl, loaded by the launcher with RTLD_LOCAL, still finds this symbol
// first: a preloaded library comes before every other in the global scope.
#include <dlfcn.h>
#include <netdb.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" __attribute__((visibility("default"))) int getaddrinfo(const char* node, const char* service,
                                                                  const struct addrinfo* hints,
                                                                  struct addrinfo** res) {
    const char* slow = std::getenv("SLOW_LOOKUP_NAME");
    if (node && slow && std::strcmp(node, slow) == 0) {
        if (const char* marker = std::getenv("SLOW_LOOKUP_MARKER")) {
            timeval now{};
            gettimeofday(&now, nullptr);
            if (FILE* f = std::fopen(marker, "a")) {
                std::fprintf(f, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000 + now.tv_usec);
                std::fclose(f);
            }
        }
        const char* seconds = std::getenv("SLOW_LOOKUP_SECONDS");
        unsigned left = seconds ? static_cast<unsigned>(std::strtoul(seconds, nullptr, 10)) : 40;
        while (left > 0) left = sleep(left);  // sleep again after a signal
        return EAI_NONAME;
    }
    using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return real(node, service, hints, res);
}
