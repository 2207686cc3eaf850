// The simulated online services of the built-in module "Simulation": leaderboards full of
// invented players, a cloud store kept in one local file, and a social network of ten fixed
// friends. Games use them to develop their online screens without any platform.
//
// Rules:
// - Each implementation reaches the host through the API root table it is given (logging,
//   features, memory, events, threads, files, bitmaps); the leaderboards also use the host's
//   score senders and the categories database.
// - Every operation is called on the main thread. The leaderboards answer each request on a
//   thread of its own, which reads only its own task; Shutdown (and the destructor) stops the
//   pending deliveries and waits for their threads, so none outlives the implementation.
// - Texts and arrays inside posted events come from the table's BX_AllocateMemory; the host
//   frees them after dispatch.
// - The cloud store's names are keys inside one file, never paths.
#pragma once

#include <memory>

#include "base/util/array.h"
#include "base/util/buffers.h"
#include "base/util/strings.h"
#include "braxo/extension_module.h"
#include "extensions/leaderboards_fixed_answers.h"

// ---------------------------------------------------------------------------------------
// Leaderboards

struct SimulatedCategory {
    BXString id;
    BXArray<LeaderboardScore> entries;  // sorted after every change
};

// What one delivery thread owns: the fields of the score event, and the delivery state it
// shares with the implementation.
struct SimulatedDeliveryState;
struct SimulatedDeliveryTask;

class SimulatedLeaderboardsImplementation : public FixedAnswerLeaderboards {
public:
    explicit SimulatedLeaderboardsImplementation(BX_Interface* bx);
    ~SimulatedLeaderboardsImplementation() override;
    SimulatedLeaderboardsImplementation(const SimulatedLeaderboardsImplementation&) = delete;
    SimulatedLeaderboardsImplementation& operator=(const SimulatedLeaderboardsImplementation&) = delete;

    int GetType() override { return IMPLEMENTATION_TYPE_LEADERBOARDS; }
    const char* GetName() override { return "Simulated"; }
    bool Initialize() override;
    void Shutdown() override;

    void SubmitScore(int local_player, LeaderboardScore score, const char* category) override;
    bool RequestScores(int first_rank, int count, int filter, const char* category) override;
    bool RequestScoresAroundUserRank(int local_player, int count, const char* category) override;
    const char* GetPlayerId(int local_player) override;
    void Login(int) override {}
    int GetLoginState(int) override { return 2; }

    // The category of that id, or null.
    SimulatedCategory* FindCategory(const char* id);
    // The entry of the category whose id is the player's, or null.
    LeaderboardScore* FindLocalEntry(int local_player, const char* category);
    void SortCategory(SimulatedCategory* category);
    void SimulateActivity(SimulatedCategory* category);
    int GetFriendCount() const { return friend_ids_.Count(); }
    const char* GetFriendId(int index) const { return friend_ids_[index].text; }
    // Delivery threads started and not yet ended.
    int GetPendingDeliveryCount();

private:
    // Fills "%s %d %s" from two drawn words and the index.
    void MakeOtherPlayerName(char* name, int size, int index);
    // Builds the categories from the categories file; false while it cannot be found.
    bool BuildCategories();
    bool StartDelivery(SimulatedDeliveryTask* task);
    void StopDeliveries();
    static void BX_CALL DeliverResult(void* user_data);

    BX_Interface* bx_;
    BXArray<SimulatedCategory*> categories_;
    bool categories_wanted_ = false;  // LEADERBOARDS is set and the categories are not built yet
    BXArray<BXString> friend_ids_;
    BXArray<BXString> name_list_;
    BXString local_user_ids_[4];
    std::shared_ptr<SimulatedDeliveryState> deliveries_;
};

// ---------------------------------------------------------------------------------------
// Cloud

constexpr const char* BX_SIMULATED_CLOUD_PATH = "user://simulated.cloud";
constexpr const char BX_SIMULATED_CLOUD_MAGIC[16] = "SIMULATED_CLOUD";
// A name must fit what the store reader reads back (2047 bytes and its NUL).
constexpr int BX_SIMULATED_CLOUD_MAX_NAME = 2047;

// What BXI_ReadSimulatedCloudStore found.
struct SimulatedCloudStoreReading {
    bool recognised = false;  // the magic was there
    int32_t declared = 0;     // the count field
    int32_t read = 0;         // entries read whole (those of size 0 or less included)
    bool complete = false;    // every declared entry was read
};

// Reads store bytes from the start: the magic, the count, then entry after entry, each checked
// against the bytes that remain; it stops at the first entry that does not fit. Every whole
// entry with a size above 0 is handed to add (name, bytes, size), in file order.
using SimulatedCloudEntrySink = void (*)(void* user, const char* name, const char* bytes, int size);
SimulatedCloudStoreReading BXI_ReadSimulatedCloudStore(const char* bytes, int size, SimulatedCloudEntrySink add,
                                                        void* user);

class SimulatedCloudImplementation : public CloudImplementation {
public:
    explicit SimulatedCloudImplementation(BX_Interface* bx);
    ~SimulatedCloudImplementation() override;
    SimulatedCloudImplementation(const SimulatedCloudImplementation&) = delete;
    SimulatedCloudImplementation& operator=(const SimulatedCloudImplementation&) = delete;

    int GetType() override { return IMPLEMENTATION_TYPE_CLOUD; }
    const char* GetName() override { return "Simulated"; }
    bool Initialize() override;

    void WriteFile(const char* name, const void* data, int size) override;
    BX_DataBuffer* ReadFile(const char* name) override;
    void DeleteFile(const char* name) override;

    void LoadStore();
    // False when the file could not be replaced (the old file stays).
    bool SaveStore();
    int GetEntryCount() const { return entries_.Count(); }
    const char* GetEntryName(int index) const { return entries_[index]->name.text; }

private:
    struct Entry {
        BXString name;
        BXByteBuffer* bytes;
    };
    int Find(const char* name) const;
    // Stores the bytes in memory only; false when the name or the memory is refused.
    bool Store(const char* name, const void* data, int size);
    static void AddLoadedEntry(void* user, const char* name, const char* bytes, int size);

    BX_Interface* bx_;
    BXArray<Entry*> entries_;
};

// ---------------------------------------------------------------------------------------
// Social

// The product value naming the host that serves profile pictures, and its default.
constexpr const char* BX_SIMULATED_PICTURE_HOST_KEY = "simulated_picture_host";
constexpr const char* BX_SIMULATED_PICTURE_HOST_DEFAULT = "127.0.0.1";

// The text with every byte other than A-Z, a-z, 0-9, '-', '.', '_' and '~' written as %XX.
BXString BXI_PercentEncode(const char* text);

class SimulatedSocialImplementation : public SocialImplementation {
public:
    explicit SimulatedSocialImplementation(BX_Interface* bx);
    ~SimulatedSocialImplementation() override;
    SimulatedSocialImplementation(const SimulatedSocialImplementation&) = delete;
    SimulatedSocialImplementation& operator=(const SimulatedSocialImplementation&) = delete;

    int GetType() override { return IMPLEMENTATION_TYPE_SOCIAL; }
    const char* GetName() override { return "Simulated"; }
    bool Initialize() override;

    void Login() override;
    void Logout() override;
    int GetLoginState() override { return state_; }
    void SetScore(int score) override;
    void RequestFriendScores() override;
    BitmapRecord* GetProfilePicture(const char* user_id, int size) override;

private:
    void AddFriend(const char* id, const char* name, int score);

    BX_Interface* bx_;
    BXMutex* lock_ = nullptr;
    int32_t state_ = 0;
    SocialFriend* local_user_ = nullptr;
    BXArray<SocialFriend*> friends_;
};
