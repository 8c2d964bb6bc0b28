// karvex-reference: prints the Karvex's reference (animations, lights,
// thrusters, keys and scenario lines) as the README holds it, or with
// --update README.md writes it between the README's marks.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "reference/karvex_reference.h"
#include "support/readme_sections.h"

// Exits with 0 when the text was printed, written or already up to date, 1 when the marks are
// missing or writing fails, and 2 for wrong arguments or an unreadable file.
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
    // Opened only to report an unreadable file by name; fileText does the reading.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "karvex-reference: cannot read %s\n", path.c_str());
        return 2;
    }
    in.close();
    const std::string text = testsupport::fileText(path.c_str());
    const auto updated = testsupport::withMarkedSection(text, reference::kSection, reference::karvexReference());
    if (!updated) {
        std::fprintf(stderr, "karvex-reference: %s has no \"<!-- %s -->\" ... \"<!-- end %s -->\" marks\n",
                     path.c_str(), reference::kSection, reference::kSection);
        return 1;
    }
    // A file that already matches isn't touched, so its modification time stays.
    if (*updated == text) return 0;
    // Written beside the target, so the rename stays within one file system and a failed write
    // leaves the README as it was.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << *updated;
        // Flushing brings out errors such as a full disk while they can still be reported. The
        // block then closes the stream before the rename.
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
