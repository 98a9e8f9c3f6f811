// A stand-in helper for the tests: appends the descriptors it was started with to the file
// its first argument names ("0 1 2"), then runs the rest of its arguments as the real
// helper, if any. It opens nothing before it has looked.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    std::vector<int> fds;
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return 3;
    const int own = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != own)
            fds.push_back(fd);
    }
    ::closedir(dir);
    std::sort(fds.begin(), fds.end());
    FILE *out = std::fopen(argv[1], "a");
    if (!out)
        return 4;
    for (size_t i = 0; i < fds.size(); ++i)
        std::fprintf(out, i ? " %d" : "%d", fds[i]);
    std::fprintf(out, "\n");
    std::fclose(out);
    if (argc > 2) {
        ::execv(argv[2], argv + 2);
        return 127;
    }
    return 0;
}
