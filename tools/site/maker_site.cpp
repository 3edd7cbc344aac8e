// maker_site: serves a folder as the maker's web site over HTTPS on
// 127.0.0.1, with a certificate authority made at start.
//
//   maker_site <folder> [--port N] [--ca-file PATH] [--fault NAME]
//              [--write-timeout SECONDS] [--rate KIB]
//
// Prints "127.0.0.1:<port>" on the first line of its output once it listens,
// writes the authority's certificate (PEM) to PATH when given, and serves
// until it receives SIGINT or SIGTERM. Point the launcher at it with
// QUILO_MAKER_HOST=127.0.0.1:<port> and QUILO_CA_FILE=PATH. Fault names:
// none, no-length, not-found, not-found-plain, bad-gateway, cut-short, stall,
// redirect-http, redirect-https, wrong-name, huge-length, drop-once,
// drop-once-ignore-range, trickle, crumbs, no-head. --write-timeout sets the server's send timeout: a
// client that stops reading is dropped two or three such periods later. --rate
// holds plain answers to about KIB kibibytes a second, so a person can watch
// a download's progress.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "site/MakerSiteServer.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: maker_site <folder> [--port N] [--ca-file PATH] [--fault NAME] [--write-timeout SECONDS]\n"
                 "       [--rate KIB]\n"
                 "faults: none no-length not-found not-found-plain bad-gateway cut-short stall redirect-http\n"
                 "        redirect-https wrong-name huge-length drop-once drop-once-ignore-range trickle crumbs no-head\n"
                 "        silent\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder, caFile;
    int port = 0;
    int writeTimeout = 0;
    long rateKib = 0;
    quilo::site::Fault fault = quilo::site::Fault::None;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue) {
            port = std::atoi(argv[++i]);
        } else if (arg == "--ca-file" && hasValue) {
            caFile = argv[++i];
        } else if (arg == "--write-timeout" && hasValue) {
            writeTimeout = std::atoi(argv[++i]);
            if (writeTimeout <= 0) return Usage();
        } else if (arg == "--rate" && hasValue) {
            rateKib = std::atol(argv[++i]);
            if (rateKib <= 0) return Usage();
        } else if (arg == "--fault" && hasValue) {
            if (!quilo::site::ParseFault(argv[++i], fault)) return Usage();
        } else if (!arg.empty() && arg[0] != '-' && folder.empty()) {
            folder = arg;
        } else {
            return Usage();
        }
    }
    if (folder.empty() || port < 0 || port > 65535) return Usage();

    // The signals are waited for on this thread; the server's threads,
    // started below, inherit the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    quilo::site::MakerSiteServer server(folder, fault);
    server.SetWriteTimeout(std::chrono::seconds(writeTimeout));
    server.SetRate(static_cast<std::size_t>(rateKib) * 1024);
    if (!caFile.empty()) {
        std::ofstream out(caFile, std::ios::binary | std::ios::trunc);
        out << server.CaPem();
        if (!out) {
            std::fprintf(stderr, "maker_site: cannot write %s\n", caFile.c_str());
            return 1;
        }
    }
    if (!server.Start(port)) {
        std::fprintf(stderr, "maker_site: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("%s\n", server.Host().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    server.Stop();
    return 0;
}
