#pragma once
#include <string>
#include <vector>

// Options of the wider recovery benchmark (WideRecovery.cpp).
struct WideOptions {
    std::string Set;               // "wide", "outside" or both (empty)
    std::vector<std::string> Only; // problems whose names contain one of these; all when empty
    int Seeds = 10;
    long Generations = 1000;
    unsigned Jobs = 1; // runs at once
    bool Models = false; // print each run's best model
};

void WideRecovery(const WideOptions& options);
