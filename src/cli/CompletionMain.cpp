// Writes the bash completion of vqm7740ctl, made from its tables, to the file named; the
// build installs that file. Not installed itself.
#include <exception>
#include <fstream>
#include <iostream>

#include "BashCompletion.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "usage: vqm7740ctl-completion FILE\n";
        return 2;
    }
    try {
        const std::string script = vqmctl::BashCompletionScript();
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out << script;
        out.close();
        if (!out) {
            std::cerr << "vqm7740ctl-completion: cannot write " << argv[1] << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "vqm7740ctl-completion: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
