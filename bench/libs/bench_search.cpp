// bench_search WAIT_MS SEARCHES EXPECTED [CALLBACK_US [GAP_MS]]
//
// Runs SEARCHES searches (VISTREK_Searchcam) of WAIT_MS each and prints, per
// search and in all, how many of the EXPECTED devices answered. CALLBACK_US
// keeps each callback busy that long, as a program's per-row work does.
// GAP_MS passes between searches, so that a simulator still answering the
// repeats of one search does not delay the next (real devices answer each
// on its own).
// With BENCH_OLD_MS set, each search is followed at once by an older-dialect
// search of that many ms, as the program runs them, and its answers are
// counted apart (only the devices that speak it answer).
// Figures only; the exit status says whether the searches could run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "vistrek.h"

namespace {

std::set<std::string> g_found;
std::chrono::microseconds g_work{0};

int onDevice(int, const char*, const char*, const uint8_t* mac, int, int, const char*, const char*,
             const char*, const char*, int, int) {
    g_found.insert(std::string(reinterpret_cast<const char*>(mac), 6));
    const auto until = std::chrono::steady_clock::now() + g_work;
    while (std::chrono::steady_clock::now() < until) {}
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: bench_search WAIT_MS SEARCHES EXPECTED [CALLBACK_US]\n", stderr);
        return 2;
    }
    const int wait = std::atoi(argv[1]);
    const int searches = std::atoi(argv[2]);
    const long expected = std::atol(argv[3]);
    g_work = std::chrono::microseconds(argc > 4 ? std::atol(argv[4]) : 0);
    const std::chrono::milliseconds gap(argc > 5 ? std::atol(argv[5]) : 0);
    if (!VISTREK_Init()) return 1;
    long found = 0, worst = expected;
    double longest = 0;
    const char* oldMs = std::getenv("BENCH_OLD_MS");
    std::string each;
    std::string olds;
    for (int i = 0; i < searches; ++i) {
        if (i > 0) std::this_thread::sleep_for(gap);
        g_found.clear();
        const auto start = std::chrono::steady_clock::now();
        if (!VISTREK_Searchcam(wait, onDevice, 0)) return 1;
        const double took =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        found += static_cast<long>(g_found.size());
        worst = std::min(worst, static_cast<long>(g_found.size()));
        if (searches <= 10) each += " " + std::to_string(g_found.size());
        if (oldMs) {
            g_found.clear();
            VISTREK_Searchcam_old(std::atoi(oldMs), onDevice, 0);
            olds += " " + std::to_string(g_found.size());
        }
        longest = std::max(longest, took);
    }
    const long asked = expected * searches;
    std::printf(
        "%d searches of %d ms: found %ld of %ld device answers (missed %ld, %.2e); "
        "fewest in one search %ld of %ld; longest call %.0f ms\n",
        searches, wait, found, asked, asked - found,
        static_cast<double>(asked - found) / static_cast<double>(asked), worst, expected, longest);
    if (!each.empty()) std::printf("found per search:%s\n", each.c_str());
    if (!olds.empty()) std::printf("older-dialect search after each, found:%s\n", olds.c_str());
    VISTREK_Cleanup();
    return 0;
}
