// The libcurl functions the transport calls, defined here instead of being
// linked: the program does not load libcurl, and the many libraries it
// brings (TLS, Kerberos, LDAP, SSH, HTTP/2, ...), at every start, only when
// the first transfer begins, and it lets them go again once the start-up
// checks are over (UnloadCurlIfUnused). Each function below forwards to the
// library's own function of the same name. Loading the library (through the
// platform) also runs libcurl's global set-up, so the transport's own
// curl_global_init only asks for the library. When libcurl cannot be
// loaded, every function answers as libcurl does when it cannot start
// (CURLE_FAILED_INIT, no handle), so the transport reports an ordinary
// failure.
//
// A libcurl function used anywhere in the program must be added here;
// otherwise the program fails to link, which is the intent: nothing links
// libcurl directly.
#define CURL_DISABLE_TYPECHECK  // the type-checking macros would rename the definitions below
#include "net/CurlLibrary.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdarg>
#include <mutex>

#include "platform/Platform.h"

namespace {

struct CurlFunctions {
    decltype(curl_global_init)* global_init = nullptr;
    decltype(curl_global_cleanup)* global_cleanup = nullptr;
    decltype(curl_easy_init)* easy_init = nullptr;
    decltype(curl_easy_cleanup)* easy_cleanup = nullptr;
    decltype(curl_easy_reset)* easy_reset = nullptr;
    decltype(curl_easy_pause)* easy_pause = nullptr;
    decltype(curl_easy_setopt)* easy_setopt = nullptr;
    decltype(curl_easy_getinfo)* easy_getinfo = nullptr;
    decltype(curl_easy_header)* easy_header = nullptr;
    decltype(curl_easy_escape)* easy_escape = nullptr;
    decltype(curl_easy_strerror)* easy_strerror = nullptr;
    decltype(curl_free)* free = nullptr;
    decltype(curl_slist_append)* slist_append = nullptr;
    decltype(curl_slist_free_all)* slist_free_all = nullptr;
    decltype(curl_multi_init)* multi_init = nullptr;
    decltype(curl_multi_cleanup)* multi_cleanup = nullptr;
    decltype(curl_multi_add_handle)* multi_add_handle = nullptr;
    decltype(curl_multi_remove_handle)* multi_remove_handle = nullptr;
    decltype(curl_multi_perform)* multi_perform = nullptr;
    decltype(curl_multi_poll)* multi_poll = nullptr;
    decltype(curl_multi_wakeup)* multi_wakeup = nullptr;
    decltype(curl_multi_info_read)* multi_info_read = nullptr;

    bool ResolveAll(void* lib) {
        return quilo::ResolveSymbol(lib, "curl_global_init", global_init) &&
               quilo::ResolveSymbol(lib, "curl_global_cleanup", global_cleanup) &&
               quilo::ResolveSymbol(lib, "curl_easy_init", easy_init) &&
               quilo::ResolveSymbol(lib, "curl_easy_cleanup", easy_cleanup) &&
               quilo::ResolveSymbol(lib, "curl_easy_reset", easy_reset) &&
               quilo::ResolveSymbol(lib, "curl_easy_pause", easy_pause) &&
               quilo::ResolveSymbol(lib, "curl_easy_setopt", easy_setopt) &&
               quilo::ResolveSymbol(lib, "curl_easy_getinfo", easy_getinfo) &&
               quilo::ResolveSymbol(lib, "curl_easy_header", easy_header) &&
               quilo::ResolveSymbol(lib, "curl_easy_escape", easy_escape) &&
               quilo::ResolveSymbol(lib, "curl_easy_strerror", easy_strerror) &&
               quilo::ResolveSymbol(lib, "curl_free", free) &&
               quilo::ResolveSymbol(lib, "curl_slist_append", slist_append) &&
               quilo::ResolveSymbol(lib, "curl_slist_free_all", slist_free_all) &&
               quilo::ResolveSymbol(lib, "curl_multi_init", multi_init) &&
               quilo::ResolveSymbol(lib, "curl_multi_cleanup", multi_cleanup) &&
               quilo::ResolveSymbol(lib, "curl_multi_add_handle", multi_add_handle) &&
               quilo::ResolveSymbol(lib, "curl_multi_remove_handle", multi_remove_handle) &&
               quilo::ResolveSymbol(lib, "curl_multi_perform", multi_perform) &&
               quilo::ResolveSymbol(lib, "curl_multi_poll", multi_poll) &&
               quilo::ResolveSymbol(lib, "curl_multi_wakeup", multi_wakeup) &&
               quilo::ResolveSymbol(lib, "curl_multi_info_read", multi_info_read);
    }
};

// The loaded library. `live` counts what libcurl has handed out and not yet
// taken back (transfer handles, header lists, escaped texts): while it is
// not zero the library stays, so the functions that take such an object
// read `functions` without the lock.
struct CurlLibrary {
    std::mutex lock;
    void* handle = nullptr;
    CurlFunctions functions;
    std::atomic<long> live{0};
    // Set once a thread of the library may run on that nobody holds (a
    // name lookup left behind by a stopped request): it is never unloaded.
    bool pinned = false;

    // Loads the library and runs its global set-up when that is not done.
    // Called with the lock held. A library that cannot be loaded is asked
    // for again on the next call.
    bool EnsureLoaded() {
        if (handle) return true;
        void* lib = quilo::ThePlatform().LoadSharedLibrary(QUILO_LIBCURL_NAME);
        if (!lib) return false;
        CurlFunctions f;
        if (!f.ResolveAll(lib) || f.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            quilo::ThePlatform().UnloadSharedLibrary(lib);
            return false;
        }
        functions = f;
        handle = lib;
        return true;
    }
};

CurlLibrary& Curl() {
    static CurlLibrary library;
    return library;
}

// The functions of the loaded library, loading it when needed; nullptr
// when it cannot be loaded.
const CurlFunctions* Loaded() {
    CurlLibrary& c = Curl();
    std::lock_guard<std::mutex> hold(c.lock);
    return c.EnsureLoaded() ? &c.functions : nullptr;
}

// The functions while an object of the library is held.
const CurlFunctions& Held() { return Curl().functions; }

void Count(const void* object, long delta) {
    if (object) Curl().live += delta;
}

}  // namespace

namespace quilo {

bool UnloadCurlIfUnused() {
    CurlLibrary& c = Curl();
    std::lock_guard<std::mutex> hold(c.lock);
    if (!c.handle || c.live != 0 || c.pinned) return false;
    c.functions.global_cleanup();
    ThePlatform().UnloadSharedLibrary(c.handle);
    c.handle = nullptr;
    c.functions = CurlFunctions();
    return true;
}

void KeepCurlLoaded() {
    CurlLibrary& c = Curl();
    std::lock_guard<std::mutex> hold(c.lock);
    c.pinned = true;
}

bool CurlLoaded() {
    CurlLibrary& c = Curl();
    std::lock_guard<std::mutex> hold(c.lock);
    return c.handle != nullptr;
}

}  // namespace quilo

extern "C" {

// The global set-up runs when the library is loaded; here it is only asked
// for.
CURLcode curl_global_init(long) { return Loaded() ? CURLE_OK : CURLE_FAILED_INIT; }

CURL* curl_easy_init(void) {
    CurlLibrary& c = Curl();
    std::lock_guard<std::mutex> hold(c.lock);
    if (!c.EnsureLoaded()) return nullptr;
    CURL* handle = c.functions.easy_init();
    Count(handle, +1);
    return handle;
}

void curl_easy_cleanup(CURL* handle) {
    if (!handle) return;
    Held().easy_cleanup(handle);
    Count(handle, -1);
}

void curl_easy_reset(CURL* handle) {
    if (handle) Held().easy_reset(handle);
}

CURLcode curl_easy_pause(CURL* handle, int bitmask) {
    return handle ? Held().easy_pause(handle, bitmask) : CURLE_FAILED_INIT;
}

// The one argument after the option is a long, an object pointer, a function
// pointer, a curl_off_t or a blob pointer, told by the option's number range
// (CURLOPTTYPE_*), as libcurl itself reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    if (!handle) return CURLE_FAILED_INIT;
    const auto setopt = Held().easy_setopt;
    using AnyFunction = void (*)(void);
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = setopt(handle, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = setopt(handle, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = setopt(handle, option, va_arg(args, AnyFunction));
    else if (option < CURLOPTTYPE_BLOB)
        result = setopt(handle, option, va_arg(args, curl_off_t));
    else
        result = setopt(handle, option, va_arg(args, void*));
    va_end(args);
    return result;
}

// Every piece of information is written through one pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    if (!handle) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*);
    va_end(args);
    return Held().easy_getinfo(handle, info, out);
}

CURLHcode curl_easy_header(CURL* handle, const char* name, size_t index, unsigned int origin,
                           int request, struct curl_header** hout) {
    if (!handle) return CURLHE_BAD_ARGUMENT;
    return Held().easy_header(handle, name, index, origin, request, hout);
}

char* curl_easy_escape(CURL* handle, const char* string, int length) {
    const CurlFunctions* f = Loaded();
    if (!f) return nullptr;
    char* escaped = f->easy_escape(handle, string, length);
    Count(escaped, +1);
    return escaped;
}

const char* curl_easy_strerror(CURLcode code) {
    const CurlFunctions* f = Loaded();
    return f ? f->easy_strerror(code) : "libcurl could not be loaded";
}

void curl_free(void* p) {
    if (!p) return;
    Held().free(p);
    Count(p, -1);
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
    if (list) return Held().slist_append(list, text);
    const CurlFunctions* f = Loaded();
    if (!f) return nullptr;
    curl_slist* created = f->slist_append(nullptr, text);
    Count(created, +1);
    return created;
}

void curl_slist_free_all(struct curl_slist* list) {
    if (!list) return;
    Held().slist_free_all(list);
    Count(list, -1);
}

// A multi handle, like an easy one, holds the library while it lives.
CURLM* curl_multi_init(void) {
    CurlLibrary& c = Curl();
    std::lock_guard<std::mutex> hold(c.lock);
    if (!c.EnsureLoaded()) return nullptr;
    CURLM* multi = c.functions.multi_init();
    Count(multi, +1);
    return multi;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    if (!multi) return CURLM_BAD_HANDLE;
    const CURLMcode rc = Held().multi_cleanup(multi);
    Count(multi, -1);
    return rc;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
    return multi ? Held().multi_add_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
    return multi ? Held().multi_remove_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    return multi ? Held().multi_perform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int extraCount, int timeoutMs,
                          int* ready) {
    return multi ? Held().multi_poll(multi, extra, extraCount, timeoutMs, ready) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_wakeup(CURLM* multi) { return multi ? Held().multi_wakeup(multi) : CURLM_BAD_HANDLE; }

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
    return multi ? Held().multi_info_read(multi, queued) : nullptr;
}

}  // extern "C"
