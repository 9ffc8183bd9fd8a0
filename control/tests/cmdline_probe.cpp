// Writes each of its arguments on a line of the file named by LUMENO_PROBE_OUT.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const char* out = std::getenv("LUMENO_PROBE_OUT");
    if (!out)
        return 2;
    FILE* file = std::fopen(out, "w");
    if (!file)
        return 3;
    for (int i = 1; i < argc; ++i)
        std::fprintf(file, "%s\n", argv[i]);
    return std::fclose(file) == 0 ? 0 : 4;
}
