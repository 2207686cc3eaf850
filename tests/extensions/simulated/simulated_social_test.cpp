// Simulated social network and the module "Simulation" that offers the simulated services.
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "extensions/extension_host.h"
#include "extensions/simulated_services.h"
#include "simulated_test_env.h"

namespace {

// The network is built on the shared table bx, so it is created after the base SetUp has filled
// the table and destroyed before the base TearDown runs.
class SimulatedSocial : public SimulatedServicesTest {
protected:
    void SetUp() override {
        SimulatedServicesTest::SetUp();
        social = std::make_unique<SimulatedSocialImplementation>(&bx);
        ASSERT_TRUE(social->Initialize());
    }
    void TearDown() override {
        social.reset();
        SimulatedServicesTest::TearDown();
    }
    // Dispatches what is pending; answers how many events arrived.
    size_t Pump() {
        const size_t before = events.size();
        // Asks for one event more than there is and gives up after 20 ms. Each dispatch delivers
        // what is pending before the count is checked, so an event posted twice shows up as 2. A
        // result of 0 takes the full 20 ms.
        WaitForEvents(before + 1, 20);
        return events.size() - before;
    }

    std::unique_ptr<SimulatedSocialImplementation> social;
};

// Walks through login, repeated login, logout and a second login. Calls made while logged out post
// nothing, and the second login must bring back the same user.
TEST_F(SimulatedSocial, LoginPostsOneEventPerLogin) {
    social->RequestFriendScores();
    social->SetScore(5);
    social->Logout();
    EXPECT_EQ(Pump(), 0u) << "nothing before the first login";
    EXPECT_EQ(social->GetLoginState(), 0);

    social->Login();
    ASSERT_EQ(Pump(), 1u);
    // A copy, not a reference: later events grow the vector and could move its elements.
    const RecordedEvent login = events.back();
    EXPECT_EQ(login.type, BX_EVENT_SOCIAL_LOGIN);
    EXPECT_EQ(login.success, 1);
    EXPECT_FALSE(login.has_text);
    ASSERT_EQ(login.names.size(), 1u);
    EXPECT_EQ(login.names[0].second, "Local User");
    EXPECT_EQ(login.names[0].first.size(), 9u);
    EXPECT_GE(login.people[0].score, 0);
    EXPECT_LT(login.people[0].score, 30);
    EXPECT_EQ(social->GetLoginState(), 2);

    social->Login();
    EXPECT_EQ(Pump(), 0u) << "already logged in";

    social->Logout();
    EXPECT_EQ(social->GetLoginState(), 0);
    social->RequestFriendScores();
    EXPECT_EQ(Pump(), 0u) << "nothing after logout";
    social->Login();
    ASSERT_EQ(Pump(), 1u);
    // Id, name and score outlast the logout. The names are compared as strings because the
    // recorder copied their text, while the user struct holds only pointers.
    EXPECT_EQ(events.back().names, login.names);
    EXPECT_EQ(events.back().people[0].score, login.people[0].score);
}

TEST_F(SimulatedSocial, FriendScoresArriveHighestFirstAsUnsignedNumbers) {
    social->Login();
    ASSERT_EQ(Pump(), 1u);
    // The login event is where the test learns the local id, which it then looks for in the
    // friends list.
    const std::string local_id = events.back().names[0].first;

    social->RequestFriendScores();
    ASSERT_EQ(Pump(), 1u);
    const RecordedEvent list = events.back();
    EXPECT_EQ(list.type, BX_EVENT_SOCIAL_FRIENDS);
    ASSERT_EQ(list.count, 11);
    ASSERT_EQ(list.people.size(), 11u);
    std::set<std::string> ids;
    for (size_t i = 0; i < list.people.size(); ++i) {
        ids.insert(list.names[i].first);
        EXPECT_GE(list.names[i].first.size(), 9u);
        EXPECT_LE(list.names[i].first.size(), 17u);
        if (i > 0) EXPECT_GE(list.people[i - 1].score, list.people[i].score);
    }
    // Eleven different ids, one of them the local user's, so the list is the local user plus ten
    // friends with no one listed twice.
    EXPECT_EQ(ids.size(), 11u);
    EXPECT_EQ(ids.count(local_id), 1u);

    // Read as an unsigned 32-bit number, -1 is 4294967295, the largest value, so the local user
    // must move to the top. A signed comparison would put it last.
    social->SetScore(-1);
    social->RequestFriendScores();
    ASSERT_EQ(Pump(), 1u);
    EXPECT_EQ(events.back().names[0].first, local_id);
    EXPECT_EQ(events.back().names[0].second, "Local User");
    EXPECT_EQ(events.back().people[0].score, -1);
}

// Answers a single key and gives null for others, a null key included. It needs BX_CALL because it
// is stored in the function table.
const char* BX_CALL PictureHost(const char* key) {
    return key && std::strcmp(key, BX_SIMULATED_PICTURE_HOST_KEY) == 0 ? "pictures.test:8080" : nullptr;
}

// The id must stay a single path segment. In "a/b?c#d e%" the slash, question mark, hash, space
// and percent sign are each escaped, and "../x" becomes "..%2Fx", which cannot climb out of the
// path.
TEST_F(SimulatedSocial, ProfilePicturesLoadFromTheConfiguredHostWithTheIdEncoded) {
    const struct {
        const char* id;
        bool configured;
        const char* load;
    } cases[] = {
        {"100000002", false,
         "4 http://127.0.0.1/100000002/picture?width=64&height=64&return_ssl_resources=0"},
        {"a/b?c#d e%", false,
         "4 http://127.0.0.1/a%2Fb%3Fc%23d%20e%25/picture?width=64&height=64&return_ssl_resources=0"},
        {"../x", true, "4 http://pictures.test:8080/..%2Fx/picture?width=64&height=64&return_ssl_resources=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Changed after the network was built, so the host has to be asked for at each call. A
        // null answer selects the default host.
        bx.BX_GetProductValue = c.configured ? PictureHost : [](const char*) -> const char* { return nullptr; };
        bitmap_loads.clear();
        // Null in each case because the replaced LoadBitmap returns no bitmap. What counts is the
        // recorded load, which starts with the mode, here 4.
        EXPECT_EQ(social->GetProfilePicture(c.id, 64), nullptr);
        ASSERT_EQ(bitmap_loads.size(), 1u);
        EXPECT_EQ(bitmap_loads[0], c.load);
    }
    bitmap_loads.clear();
    // A null id ends before any load is tried.
    EXPECT_EQ(social->GetProfilePicture(nullptr, 64), nullptr);
    EXPECT_TRUE(bitmap_loads.empty());
}

using SimulationModule = SimulatedServicesTest;

// Runs the whole life of a module once per feature set. Features are set before the module is
// created, and it is freed at the end of each round.
TEST_F(SimulationModule, OffersTheServicesItsFeaturesName) {
    const struct {
        std::set<std::string> features;
        bool cloud, leaderboards, social;
    } cases[] = {
        {{}, false, false, false},
        {{"SIMULATED_CLOUD"}, true, false, false},
        {{"SIMULATED_LEADERBOARDS"}, false, true, false},
        {{"SIMULATED_SOCIAL", "SIMULATED_CLOUD"}, true, false, true},
        {{"SIMULATED_SOCIAL", "SIMULATED_CLOUD", "SIMULATED_LEADERBOARDS"}, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.features));
        features = c.features;
        std::unique_ptr<ExtensionModule> module(BXI_CreateSimulatedModule());
        EXPECT_STREQ(module->GetName(), "Simulation");
        EXPECT_EQ(module->GetInterfaceVersion(), 1);
        // Succeeds even with no feature set; the module then simply offers nothing.
        EXPECT_TRUE(module->Initialize(&bx));
        EXPECT_FALSE(module->IsPausingProgram());
        module->Update(0.5f);
        const struct {
            int type;
            bool offered;
        } types[] = {{IMPLEMENTATION_TYPE_CLOUD, c.cloud},
                     {IMPLEMENTATION_TYPE_LEADERBOARDS, c.leaderboards},
                     {IMPLEMENTATION_TYPE_SOCIAL, c.social},
                     {IMPLEMENTATION_TYPE_ACHIEVEMENT, false},
                     {IMPLEMENTATION_TYPE_NULL, false},
                     {4, false}};
        for (const auto& t : types) {
            BaseImplementation* implementation = module->GetImplementation(t.type);
            EXPECT_EQ(implementation != nullptr, t.offered) << "type " << t.type;
            if (implementation) {
                EXPECT_EQ(implementation->GetType(), t.type);
                EXPECT_STREQ(implementation->GetName(), "Simulated");
                EXPECT_TRUE(implementation->IsAvailable());
            }
        }
        // The online id depends on the leaderboards feature alone, not on the social one.
        const char* player = c.leaderboards ? "SimulatedPlayer" : nullptr;
        EXPECT_STREQ(module->CallFunction("GetPlayerOnlineID", nullptr), player);
        // Function names are matched with case: "Id" instead of "ID" is unknown and gives null.
        EXPECT_EQ(module->CallFunction("GetPlayerOnlineId", nullptr), nullptr);
        EXPECT_EQ(module->CallFunction(nullptr, "x"), nullptr);

        // Shutdown ends only the leaderboards; the answer stays.
        module->Shutdown();
        EXPECT_EQ(module->GetImplementation(IMPLEMENTATION_TYPE_LEADERBOARDS), nullptr);
        EXPECT_EQ(module->GetImplementation(IMPLEMENTATION_TYPE_CLOUD) != nullptr, c.cloud);
        EXPECT_EQ(module->GetImplementation(IMPLEMENTATION_TYPE_SOCIAL) != nullptr, c.social);
        EXPECT_STREQ(module->CallFunction("GetPlayerOnlineID", ""), player);
    }
}

}  // namespace
