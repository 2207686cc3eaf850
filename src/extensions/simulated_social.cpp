// Simulated social network: a local user and ten fixed friends, made at the first login, whose
// scores reach the program as events.
//
// Rules:
// - Login posts its event while holding the lock "SocialImplementation"; the other operations
//   take no lock (main thread only).
// - Every text and array inside a posted event is a fresh copy from the table's
//   BX_AllocateMemory; the host frees them after dispatch. The friend list keeps its own texts.
// - Profile pictures come from the host that the product value "simulated_picture_host" names
//   (the local machine by default); the user id goes into the address percent-encoded, so it
//   can change nothing but the picture's own path segment.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "extensions/simulated_random.h"
#include "extensions/simulated_services.h"

namespace {

constexpr const char* kLockName = "SocialImplementation";
constexpr const char* kLocalUserId = "100000001";
constexpr const char* kLocalUserName = "Local User";

struct BuiltInFriend {
    const char* id;
    const char* name;
};

constexpr BuiltInFriend kFriends[10] = {
    {"100000002", "Anna"},          {"1000000000003", "Ben"},      {"100000000000004", "Chloe"},
    {"10000000000000005", "Dario"}, {"100000006", "Eve"},          {"1000000007", "Farid"},
    {"10000000008", "Gina"},        {"100000000009", "Hugo"},      {"1000000000000010", "Ilse"},
    {"10000000000011", "Joel"},
};

// A copy of the text in host-freed memory (an empty text for null); null when memory is short.
char* CopyForEvent(BX_Interface* bx, const char* text) {
    const char* source = text ? text : "";
    const size_t length = std::strlen(source);
    char* copy = static_cast<char*>(bx->BX_AllocateMemory(static_cast<int>(length + 1)));
    if (copy) std::memcpy(copy, source, length + 1);
    return copy;
}

}  // namespace

BXString BXI_PercentEncode(const char* text) {
    static const char kHex[] = "0123456789ABCDEF";
    BXString encoded("");
    if (!text) return encoded;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        const bool plain = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') ||
                           *c == '-' || *c == '.' || *c == '_' || *c == '~';
        char piece[4] = {static_cast<char>(*c), 0, 0, 0};
        if (!plain) {
            piece[0] = '%';
            piece[1] = kHex[*c >> 4];
            piece[2] = kHex[*c & 15];
        }
        encoded.Append(piece);
    }
    return encoded;
}

SimulatedSocialImplementation::SimulatedSocialImplementation(BX_Interface* bx) : bx_(bx) {}

SimulatedSocialImplementation::~SimulatedSocialImplementation() {
    for (int i = 0; i < friends_.Count(); ++i) {
        std::free(friends_[i]->id);
        std::free(friends_[i]->name);
    }
    friends_.DeleteAll();
}

bool SimulatedSocialImplementation::Initialize() {
    lock_ = bx_->threading->BX_Threading_GetMutex(kLockName);
    state_ = 0;
    local_user_ = nullptr;
    return true;
}

void SimulatedSocialImplementation::AddFriend(const char* id, const char* name, int score) {
    friends_.Push(new SocialFriend{BXI_DuplicateString(id), BXI_DuplicateString(name), score});
}

void SimulatedSocialImplementation::Login() {
    if (state_ != 0) return;
    state_ = 2;
    if (lock_) bx_->threading->BX_Threading_LockMutex(lock_);
    if (!local_user_) {
        AddFriend(kLocalUserId, kLocalUserName, BXI_SimulatedRandomBelow(30));
        local_user_ = friends_[0];
        for (const BuiltInFriend& built_in : kFriends) AddFriend(built_in.id, built_in.name, 0);
        for (int i = 1; i < friends_.Count(); ++i) friends_[i]->score = BXI_SimulatedRandomBelow(40) + i + 3;
    }

    SocialFriend* user = static_cast<SocialFriend*>(bx_->BX_AllocateMemory(static_cast<int>(sizeof(SocialFriend))));
    char* id = CopyForEvent(bx_, local_user_->id);
    char* name = CopyForEvent(bx_, local_user_->name);
    if (user && id && name) {
        *user = SocialFriend{id, name, local_user_->score};
        BX_Event event;
        bx_->BX_InitEvent(&event, BX_EVENT_SOCIAL_LOGIN);
        event.payload.social_login.success = 1;
        event.payload.social_login.text = nullptr;
        event.payload.social_login.user = user;
        bx_->BX_PostEvent(&event);
    } else {
        bx_->BX_FreeMemory(user);
        bx_->BX_FreeMemory(id);
        bx_->BX_FreeMemory(name);
        bx_->BX_Print(BX_LOG_ERROR, "Simulated social: no memory for the login event.");
    }
    if (lock_) bx_->threading->BX_Threading_UnlockMutex(lock_);
}

void SimulatedSocialImplementation::Logout() {
    if (state_ == 2) state_ = 0;
}

void SimulatedSocialImplementation::SetScore(int score) {
    if (local_user_) local_user_->score = score;
}

void SimulatedSocialImplementation::RequestFriendScores() {
    if (!local_user_ || state_ != 2) return;
    const int count = friends_.Count();
    SocialFriend* list = static_cast<SocialFriend*>(bx_->BX_AllocateMemory(static_cast<int>(sizeof(SocialFriend)) * count));
    bool complete = list != nullptr;
    for (int i = 0; complete && i < count; ++i) {
        list[i] = SocialFriend{CopyForEvent(bx_, friends_[i]->id), CopyForEvent(bx_, friends_[i]->name),
                               friends_[i]->score};
        complete = list[i].id && list[i].name;
        if (!complete) {
            for (int j = 0; j <= i; ++j) {
                bx_->BX_FreeMemory(list[j].id);
                bx_->BX_FreeMemory(list[j].name);
            }
        }
    }
    if (!complete) {
        bx_->BX_FreeMemory(list);
        bx_->BX_Print(BX_LOG_ERROR, "Simulated social: no memory for the friends event.");
        return;
    }
    // Highest first; the scores compare as unsigned numbers.
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            if (static_cast<uint32_t>(list[i].score) > static_cast<uint32_t>(list[j].score)) {
                const SocialFriend swapped = list[i];
                list[i] = list[j];
                list[j] = swapped;
            }
        }
    }
    BX_Event event;
    bx_->BX_InitEvent(&event, BX_EVENT_SOCIAL_FRIENDS);
    event.payload.social_friends.friends = list;
    event.payload.social_friends.count = count;
    bx_->BX_PostEvent(&event);
}

BitmapRecord* SimulatedSocialImplementation::GetProfilePicture(const char* user_id, int size) {
    if (!user_id) return nullptr;
    const char* host = bx_->BX_GetProductValue(BX_SIMULATED_PICTURE_HOST_KEY);
    if (!host || !host[0]) host = BX_SIMULATED_PICTURE_HOST_DEFAULT;
    const BXString id = BXI_PercentEncode(user_id);
    const BXString address = BXString::FromFormat("http://%s/%s/picture?width=%d&height=%d&return_ssl_resources=0",
                                                  host, id.text, size, size);
    return bx_->graphics->BX_Graphics_LoadBitmap(address.text, CACHE_GPU_MEMORY);
}
