#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "Ctl.h"
#include "link/TransportFactory.h"

int main(int argc, char* argv[]) {
    std::setlocale(LC_ALL, "C");
    std::vector<std::string> args(argv + 1, argv + argc);
    vqmctl::Environment env;
    env.linkSetting = vqm::LinkSettingFromEnvironment();
    return vqmctl::Run(args, std::cout, std::cerr, env);
}
