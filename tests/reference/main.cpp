// karvex-reference: prints the Karvex's reference (animations, lights,
// thrusters, keys and scenario lines) as the README holds it, or with
// --update README.md writes it between the README's marks.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "reference/karvex_reference.h"

int main(int argc, char** argv) {
    if (argc == 1) {
        std::fputs(reference::karvexReference().c_str(), stdout);
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "--update") != 0) {
        std::fprintf(stderr, "usage: karvex-reference [--update README.md]\n");
        return 2;
    }
    const std::string path = argv[2];
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "karvex-reference: cannot read %s\n", path.c_str());
        return 2;
    }
    const auto updated = reference::withSection(text.str(), reference::karvexReference());
    if (!updated) {
        std::fprintf(stderr, "karvex-reference: %s has no \"%.*s\" ... \"%s\" marks\n", path.c_str(),
                     int(std::strlen(reference::kOpenMark)) - 1, reference::kOpenMark, reference::kCloseMark);
        return 1;
    }
    if (*updated == text.str()) return 0;
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << *updated;
        if (!out.flush()) {
            std::fprintf(stderr, "karvex-reference: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "karvex-reference: cannot replace %s\n", path.c_str());
        return 1;
    }
    std::printf("karvex-reference: %s updated\n", path.c_str());
    return 0;
}
