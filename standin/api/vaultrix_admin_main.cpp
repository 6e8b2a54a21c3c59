// vaultrix_admin_main.cpp - command-line entry of vaultrix-admin.
#include "standin/api/AdminCommands.h"

#include <iostream>

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return vrx::runAdmin(args, std::cout, std::cerr);
}
