// Building events and freeing the blocks that some event types hand to the program.
#include <cstdlib>
#include <cstring>

#include "core/input/events.h"

namespace {

// Types without a name whose blocks the host frees all the same.
constexpr int kEventHeapBlock18 = 18;
constexpr int kEventHeapBlock20 = 20;
// This type carries an array of blocks, the two above a single one each.
constexpr int kEventHeapBlocks36 = 36;

// Takes the pointer by reference to null it in the payload itself. As free ignores null, releasing
// the same field again does nothing.
template <typename T>
void Release(T*& block) {
    std::free(block);
    block = nullptr;
}

// Frees the two texts but not the record, which may be one element of an array.
void ReleaseFriend(SocialFriend& person) {
    Release(person.id);
    Release(person.name);
}

}  // namespace

void BXI_InitEvent(BX_Event* event, int type) {
    if (!event) return;
    std::memset(static_cast<void*>(event), 0, sizeof(*event));
    event->type = type;
}

void BXI_FreeEventPayload(BX_Event* event) {
    if (!event) return;
    BX_EventPayload& payload = event->payload;
    switch (event->type) {
    case kEventHeapBlock18:
    case kEventHeapBlock20:
        Release(payload.heap_block.block);
        break;
    case kEventHeapBlocks36:
        for (void*& block : payload.heap_blocks.blocks) Release(block);
        break;
    case BX_EVENT_LEADERBOARD_SCORES:
        Release(payload.leaderboard_scores.scores);
        Release(payload.leaderboard_scores.error);
        Release(payload.leaderboard_scores.category);
        payload.leaderboard_scores.count = 0;
        break;
    case BX_EVENT_SOCIAL_LOGIN:
        // The texts go first, because their pointers live inside the user record freed on the next
        // line.
        if (payload.social_login.user) ReleaseFriend(*payload.social_login.user);
        Release(payload.social_login.user);
        Release(payload.social_login.text);
        break;
    case BX_EVENT_SOCIAL_FRIENDS: {
        BX_EventSocialFriends& list = payload.social_friends;
        // Guards the walk against a null list that comes with a non-zero count.
        if (list.friends)
            for (int i = 0; i < list.count; ++i) ReleaseFriend(list.friends[i]);
        Release(list.friends);
        // Reset together with the pointer, so the count never describes a freed list.
        list.count = 0;
        break;
    }
    default:
        break;
    }
}
