// The answers that every leaderboards service of this program gives to the operations it has no
// use for; the services derive from this instead of from LeaderboardsImplementation directly.
#pragma once

#include "braxo/extension_module.h"

class FixedAnswerLeaderboards : public LeaderboardsImplementation {
public:
    bool ReservedQueryA() override { return false; }
    void ReservedCommand(const char*) override {}
    bool ReservedQueryB() override { return false; }
    void ShowLeaderboards(int, const char*) override {}
    int ReservedNumber() override { return 30; }
};
