// Blocks that events hand to the program: readable in the callback, freed once afterwards,
// and never freed for types whose texts stay with their posters. Under AddressSanitizer a
// leak, a double free or a free of a poster's text fails the run; there the freed blocks are
// also checked directly.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/input/events.h"
#include "input_test_env.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRAXO_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BRAXO_TEST_ASAN 1
#endif
#ifdef BRAXO_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

// With 8-byte pointers the payload grows to hold its largest member, the scores event.
static_assert(sizeof(void*) != 8 || sizeof(BX_Event) == 56, "BX_Event with 8-byte pointers");
static_assert(sizeof(void*) != 8 || offsetof(BX_Event, payload.leaderboard_scores.scores) == 48, "last field");
static_assert(sizeof(void*) != 8 || sizeof(SocialFriend) == 24, "SocialFriend with 8-byte pointers");
static_assert(sizeof(LeaderboardScore) == 332, "LeaderboardScore holds no pointer");

namespace {

using EventPayload = EventTest;

char* Text(const char* text) {
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

// The heap blocks an event was built with, and what the callback should read.
struct Built {
    BX_Event event;
    std::vector<void*> blocks;
    std::string seen;  // the texts as the program reads them
};

// Builds an event of the type with heap blocks in every owning field; records the blocks.
Built Build(int type) {
    Built b{MakeEvent(type), {}, {}};
    BX_EventPayload& p = b.event.payload;
    auto add = [&b](void* block) {
        b.blocks.push_back(block);
        return block;
    };
    switch (type) {
    case 18:
    case 20:
        p.heap_block.block = add(Text("one"));
        b.seen = "one";
        break;
    case 36:
        for (int i = 0; i < 3; ++i) p.heap_blocks.blocks[i] = add(Text(std::to_string(i).c_str()));
        b.seen = "012";
        break;
    case BX_EVENT_LEADERBOARD_SCORES: {
        auto& s = p.leaderboard_scores;
        s.error = static_cast<char*>(add(Text("offline")));
        s.category = static_cast<char*>(add(Text("laps")));
        s.count = 2;
        s.scores = static_cast<LeaderboardScore*>(add(std::calloc(2, sizeof(LeaderboardScore))));
        std::strcpy(s.scores[1].player_name, "Ada");
        b.seen = "offline laps Ada";
        break;
    }
    case BX_EVENT_SOCIAL_LOGIN: {
        auto& s = p.social_login;
        s.success = 1;
        s.text = static_cast<char*>(add(Text("hello")));
        s.user = static_cast<SocialFriend*>(add(std::calloc(1, sizeof(SocialFriend))));
        s.user->id = static_cast<char*>(add(Text("42")));
        s.user->name = static_cast<char*>(add(Text("Local User")));
        b.seen = "hello 42 Local User";
        break;
    }
    case BX_EVENT_SOCIAL_FRIENDS: {
        auto& s = p.social_friends;
        s.count = 2;
        s.friends = static_cast<SocialFriend*>(add(std::calloc(2, sizeof(SocialFriend))));
        const char* names[][2] = {{"7", "Ann"}, {"8", "Bo"}};
        for (int i = 0; i < 2; ++i) {
            s.friends[i].id = static_cast<char*>(add(Text(names[i][0])));
            s.friends[i].name = static_cast<char*>(add(Text(names[i][1])));
        }
        b.seen = "7 Ann 8 Bo";
        break;
    }
    }
    return b;
}

// What the program reads from the event, in the order Build records it.
std::string Read(const BX_Event& e) {
    const BX_EventPayload& p = e.payload;
    switch (e.type) {
    case 18:
    case 20:
        return static_cast<const char*>(p.heap_block.block);
    case 36:
        return std::string(static_cast<const char*>(p.heap_blocks.blocks[0])) +
               static_cast<const char*>(p.heap_blocks.blocks[1]) + static_cast<const char*>(p.heap_blocks.blocks[2]);
    case BX_EVENT_LEADERBOARD_SCORES:
        return std::string(p.leaderboard_scores.error) + " " + p.leaderboard_scores.category + " " +
               p.leaderboard_scores.scores[1].player_name;
    case BX_EVENT_SOCIAL_LOGIN:
        return std::string(p.social_login.text) + " " + p.social_login.user->id + " " + p.social_login.user->name;
    case BX_EVENT_SOCIAL_FRIENDS:
        return std::string(p.social_friends.friends[0].id) + " " + p.social_friends.friends[0].name + " " +
               p.social_friends.friends[1].id + " " + p.social_friends.friends[1].name;
    }
    return {};
}

void ExpectFreed(const std::vector<void*>& blocks) {
#ifdef BRAXO_TEST_ASAN
    for (void* block : blocks) EXPECT_TRUE(__asan_address_is_poisoned(block)) << "block not freed";
#else
    (void)blocks;
#endif
}

const int kOwningTypes[] = {18, 19, 20, 36, 37, 38};

TEST_F(EventPayload, BlocksAreReadableInTheCallbackAndFreedAfterIt) {
    FinishCoreInitialization();
    std::string seen;
    on_event = [&seen](const BX_Event& e) {
        seen = Read(e);
        return 0;
    };
    for (int type : kOwningTypes) {
        SCOPED_TRACE(type);
        Built b = Build(type);
        BXI_QueueEvent(&b.event);
        seen.clear();
        EXPECT_EQ(BXI_DispatchPendingEvents(), 1);
        EXPECT_EQ(seen, b.seen);
        ExpectFreed(b.blocks);
    }
}

TEST_F(EventPayload, FreeingTwiceFreesOnce) {
    for (int type : kOwningTypes) {
        SCOPED_TRACE(type);
        Built b = Build(type);
        BXI_FreeEventPayload(&b.event);
        ExpectFreed(b.blocks);
        BX_Event cleared = MakeEvent(type);
        if (type == BX_EVENT_SOCIAL_LOGIN) cleared.payload.social_login.success = 1;
        EXPECT_EQ(std::memcmp(&b.event, &cleared, sizeof(BX_Event)), 0) << "pointers and counts cleared";
        BXI_FreeEventPayload(&b.event);
    }
}

TEST_F(EventPayload, PostersKeepTheTextsOfOtherTypes) {
    // Texts on the stack: freeing any of them would be caught, and they must be intact.
    char line[] = "spawn 3";
    char id[] = "player";
    char path[] = "c:/drop.txt";
    BX_Event events[] = {MakeEvent(BX_EVENT_CONSOLE_COMMAND), MakeEvent(BX_EVENT_LOGIN), MakeEvent(BX_EVENT_FILE_DROP),
                         MakeEvent(BX_EVENT_CUSTOM_DIALOG_SENT)};
    events[0].payload.console_command.line = line;
    events[1].payload.login.player_id = id;
    events[2].payload.file_drop.path = path;
    events[3].payload.custom_dialog_sent.text = "SEND_OK";
    FinishCoreInitialization();
    for (BX_Event& e : events) BXI_QueueEvent(&e);
    EXPECT_EQ(BXI_DispatchPendingEvents(), 4);
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].payload.console_command.line, line);
    EXPECT_EQ(received[1].payload.login.player_id, id);
    EXPECT_EQ(received[2].payload.file_drop.path, path);
    EXPECT_STREQ(line, "spawn 3");
}

TEST_F(EventPayload, BlocksOfEventsNeverDispatchedAreFreedAtShutdown) {
    FinishCoreInitialization();
    std::vector<void*> blocks;
    for (int type : kOwningTypes) {
        Built b = Build(type);
        blocks.insert(blocks.end(), b.blocks.begin(), b.blocks.end());
        BXI_QueueEvent(&b.event);
    }
    BXI_ShutdownEvents();
    ExpectFreed(blocks);
    EXPECT_EQ(BXI_DispatchPendingEvents(), 0);
    EXPECT_TRUE(received.empty());
}

TEST_F(EventPayload, WindowInputDispatchedAtOnceFreesItsBlocksToo) {
    Built b = Build(BX_EVENT_SOCIAL_FRIENDS);
    BXI_QueueOrDispatchEvent(&b.event);  // queueing is off: at once
    ExpectFreed(b.blocks);
    EXPECT_EQ(b.event.payload.social_friends.friends, nullptr);
}

}  // namespace
