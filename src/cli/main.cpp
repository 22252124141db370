#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "Ctl.h"
#include "link/AdapterList.h"
#include "link/TransportFactory.h"

int main(int argc, char* argv[]) {
    std::setlocale(LC_ALL, "C");
    std::vector<std::string> args(argv + 1, argv + argc);
    vqmctl::Environment env;
    env.linkSetting = vqm::LinkSettingFromEnvironment();
    env.addressSetting = vqm::AddressSettingFromEnvironment();
    env.sysfsRoot = vqm::SysfsRootFromEnvironment();
    env.dataDirectories = vqmctl::DefaultDataDirectories();
    env.in = &std::cin;
    return vqmctl::Run(args, std::cout, std::cerr, env);
}
