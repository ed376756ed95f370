// A ZendraVAVUVI.dll for tests. Built twice: with ZendraSccProperties, which appends "called" to
// the file ZENDRA_STANDIN_LOG names and returns ZENDRA_STANDIN_RESULT (1 without it) at once; and,
// with ZENDRA_STANDIN_NO_ENTRY, with another export alone, which the loader cannot bind to
// frontend's import.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#ifdef ZENDRA_STANDIN_NO_ENTRY
extern "C" __declspec(dllexport) int ZendraSccSomethingElse(void) {
    return 0;
}
#else
extern "C" __declspec(dllexport) int ZendraSccProperties(void) {
    if (const char* path = std::getenv("ZENDRA_STANDIN_LOG")) {
        if (std::FILE* log = std::fopen(path, "ab")) {
            std::fputs("called\n", log);
            std::fclose(log);
        }
    }
    const char* result = std::getenv("ZENDRA_STANDIN_RESULT");
    return result != nullptr ? std::atoi(result) : 1;
}
#endif
