#pragma once
// One fuzz target: a function of the input's bytes that feeds a parser and
// checks what the parser promises (a round trip, a bound), not only that it
// survives. Built two ways from the same source:
//  - with libFuzzer (KURALO_LIBFUZZER), as LLVMFuzzerTestOneInput;
//  - into the replay runner of the ordinary tests, which feeds it every file
//    of its corpus and its found crashes, so a fault found once stays fixed.
// A broken property aborts in both, naming the check.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kuralo_fuzz {

// Aborts, so that libFuzzer keeps the input; the replay runner sets a
// handler that raises instead, to name the input and go on.
inline void (*OnCheckFailed)(const std::string& message) = nullptr;

[[noreturn]] inline void CheckFailed(const char* what, const char* file, int line) {
    const std::string message = std::string(file) + ":" + std::to_string(line) + ": property broken: " + what;
    if (OnCheckFailed) OnCheckFailed(message);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

using TTarget = void (*)(std::string_view input);
// The replay runner's list of targets (defined there).
void Register(const char* name, TTarget target);

struct TRegistrar {
    TRegistrar(const char* name, TTarget target) { Register(name, target); }
};

// A scratch folder of this process (on a RAM disk where there is one), made
// at the first call and removed at exit.
const std::string& ScratchFolder();
// Writes bytes to a file in the scratch folder (mode 0600) and answers its path.
std::string ScratchFile(std::string_view name, std::string_view bytes);

}  // namespace kuralo_fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? (void)0 : ::kuralo_fuzz::CheckFailed(#condition, __FILE__, __LINE__))

#ifdef KURALO_LIBFUZZER
#define KURALO_FUZZ_ENTRY(name)                                                              \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {                \
        FuzzOne_##name(std::string_view(reinterpret_cast<const char*>(data), size));         \
        return 0;                                                                            \
    }
#else
#define KURALO_FUZZ_ENTRY(name) \
    static const ::kuralo_fuzz::TRegistrar FuzzRegistrar_##name(#name, &FuzzOne_##name);
#endif

// KURALO_FUZZ_TARGET(name) { ... uses `input` ... }
#define KURALO_FUZZ_TARGET(name)                        \
    static void FuzzOne_##name(std::string_view input); \
    KURALO_FUZZ_ENTRY(name)                             \
    static void FuzzOne_##name(std::string_view input)
